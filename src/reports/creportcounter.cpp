#include "creportcounter.h"

CReportCounter::CReportCounter(QObject *parent)
    : QObject(parent)
{
}

CReportCounter *CReportCounter::instance()
{
    static CReportCounter *counter = new CReportCounter();
    return counter;
}
