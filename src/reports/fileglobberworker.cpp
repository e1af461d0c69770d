#include "fileglobberworker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>

FileGlobberWorker::FileGlobberWorker(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<QVector<QFileInfo>>();
}

void FileGlobberWorker::requestStop()
{
    m_requests.requestStop();
}

void FileGlobberWorker::doWork(QString path, QStringList filters)
{
    const auto dropped = [path] {
        qDebug() << "[FileGlobberWorker]" << "(doWork)" << "STOP requested, queued walk dropped" << path;
    };
    m_requests.submit([this, path, filters] { return walk(path, filters); }, dropped);
}

bool FileGlobberWorker::walk(const QString &path, const QStringList &filters)
{
    m_requests.beginRun();
    qDebug() << "[FileGlobberWorker]" << "(doWork)" << "started" << path;
    m_files.clear();

    // Files only (hidden ones excluded), names matched without regard to case; hidden
    // folders and links to folders are not walked into.
    QDirIterator it(path, filters, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (m_requests.stopRequested())
            break;
        it.next();
        const QFileInfo info = it.fileInfo();
        // Regular files only, links followed: the iterator leaves a bare named pipe out but
        // takes a link to one, to a socket or to a device, which the task could not read.
        if (!info.isFile())
            continue;
        const QString absolute = info.absoluteFilePath();
        qDebug() << "[FileGlobberWorker]" << "(doWork)" << "collected" << absolute;
        // Let the requests queued to this worker land (a stop, or a further request that
        // waits for this one); nothing else lives on this thread.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        m_files.append(info);
        Q_EMIT foundFile(absolute);
    }

    if (m_requests.stopRequested()) {
        qDebug() << "[FileGlobberWorker]" << "(doWork)" << "STOP requested";
        Q_EMIT fileList(QVector<QFileInfo>());
        return false;
    }
    Q_EMIT fileList(m_files);
    return true;
}
