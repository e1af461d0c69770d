#include "creportexp.h"

CReportExp::CReportExp(QObject *parent)
    : QObject(parent)
{
}

