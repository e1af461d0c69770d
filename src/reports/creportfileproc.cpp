#include "creportfileproc.h"

CReportFileProc::CReportFileProc(QObject *parent)
    : QObject(parent)
{
}

