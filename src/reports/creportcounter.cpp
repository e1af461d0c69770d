/*
 * Keeps five file counts for a processing run. Each slot adds one to its own counter and emits
 * only that counter's change signal. resetCounters zeroes all five together.
 */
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

void CReportCounter::newFile(QString path)
{
    Q_UNUSED(path)
    ++m_newFiles;
    Q_EMIT newFilesChanged();
}

void CReportCounter::changedFile(QString path)
{
    Q_UNUSED(path)
    ++m_changedFiles;
    Q_EMIT changedFilesChanged();
}

void CReportCounter::foundFile(QString path)
{
    Q_UNUSED(path)
    ++m_foundFiles;
    Q_EMIT foundFilesChanged();
}

void CReportCounter::unchangedFile(QString path)
{
    Q_UNUSED(path)
    ++m_unchangedFiles;
    Q_EMIT unchangedFilesChanged();
}

void CReportCounter::skippedFile(QString path)
{
    Q_UNUSED(path)
    ++m_skippedFiles;
    Q_EMIT skippedFilesChanged();
}

void CReportCounter::resetCounters()
{
    m_newFiles = 0;
    m_changedFiles = 0;
    m_foundFiles = 0;
    m_skippedFiles = 0;
    m_unchangedFiles = 0;
    // All five are zeroed before any signal goes out, so a listener that reads the other counters
    // on the first signal already sees every one at 0.
    Q_EMIT newFilesChanged();
    Q_EMIT changedFilesChanged();
    Q_EMIT foundFilesChanged();
    Q_EMIT skippedFilesChanged();
    Q_EMIT unchangedFilesChanged();
}
