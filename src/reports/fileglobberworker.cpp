#include "fileglobberworker.h"

FileGlobberWorker::FileGlobberWorker(QObject *parent)
    : QObject(parent)
{
}

