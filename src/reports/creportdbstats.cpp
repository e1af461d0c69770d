#include "creportdbstats.h"

CReportDBStats::CReportDBStats(QObject *parent)
    : QObject(parent)
{
}

