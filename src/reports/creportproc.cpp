#include "creportproc.h"

CReportProc::CReportProc(QObject *parent)
    : QObject(parent)
{
}

void CReportProc::blockingCancelProcessing()
{
}
