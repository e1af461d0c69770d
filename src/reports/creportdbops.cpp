#include "creportdbops.h"

CReportDBOps::CReportDBOps(QObject *parent)
    : QObject(parent)
{
}

