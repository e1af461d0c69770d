#include "pelkologger.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>
#include <QTimer>

namespace {
// Qt's own handler, captured at program start (resetting the handler returns the one in
// place) so that every message still reaches the console or debugger output.
const QtMessageHandler capturedAtStart = qInstallMessageHandler(nullptr);

// How long the logger thread waits for further lines after the first one of a batch.
constexpr int kCollectMs = 20;
}

PelkoLogger::PelkoLogger(QObject *parent)
    : QObject(parent)
    , m_file(new QFile(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/log.txt")))
    , m_stream(new QTextStream())
{
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Text))
        qDebug() << "[Logger]" << "error opening file";
    m_stream->setDevice(m_file);
}

PelkoLogger *PelkoLogger::instance()
{
    static PelkoLogger *logger = new PelkoLogger();
    return logger;
}

QString PelkoLogger::prefixFor(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("DEBUG:");
    case QtWarningMsg:
        return QStringLiteral("WARN:");
    case QtCriticalMsg:
        return QStringLiteral("CRITICAL:");
    case QtFatalMsg:
        return QStringLiteral("FATAL:");
    case QtInfoMsg:
        return QStringLiteral("INFO:");
    }
    return QString();
}

void PelkoLogger::messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    PelkoLogger *logger = instance();
    if (type == QtFatalMsg) {
        // The default handler aborts right after this: let the logger thread write what is
        // still queued, then write the fatal line here and hand everything to the file.
        logger->flush();
        logger->writeLine(type, msg);
        logger->flushStream();
    } else {
        logger->enqueue(type, msg);
    }
    if (capturedAtStart)
        capturedAtStart(type, context, msg);
}

void PelkoLogger::logToFile(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    Q_UNUSED(context)
    writeLine(type, msg);
}

void PelkoLogger::enqueue(int type, const QString &msg)
{
    bool wake = false;
    {
        QMutexLocker lock(&m_queueMutex);
        m_queue.append({type, msg});
        wake = !m_wakePending;
        m_wakePending = true;
    }
    if (wake)
        QMetaObject::invokeMethod(this, &PelkoLogger::scheduleWrite, Qt::QueuedConnection);
}

// On the logger thread: the lines that arrive meanwhile are written together with the first.
void PelkoLogger::scheduleWrite()
{
    QTimer::singleShot(kCollectMs, this, &PelkoLogger::writeQueued);
}

// Takes what is queued and writes it, in the order it was queued. The queue is taken while
// the write mutex is held, so that two callers cannot write their parts out of order.
void PelkoLogger::writeQueued()
{
    QMutexLocker lock(&m_mutex);
    QVector<QueuedLine> lines;
    {
        QMutexLocker queueLock(&m_queueMutex);
        lines.swap(m_queue);
        m_wakePending = false;
    }
    for (const QueuedLine &line : qAsConst(lines))
        writeLocked(line.type, line.msg);
}

void PelkoLogger::writeLine(int type, const QString &msg)
{
    QMutexLocker lock(&m_mutex);
    writeLocked(type, msg);
}

void PelkoLogger::writeLocked(int type, const QString &msg)
{
    const QString prefix = prefixFor(static_cast<QtMsgType>(type));
    if (prefix.isEmpty())
        return;
    *m_stream << prefix << msg << '\n';
}

void PelkoLogger::flushStream()
{
    writeQueued();
    QMutexLocker lock(&m_mutex);
    m_stream->flush();
}

void PelkoLogger::flush()
{
    if (thread() == QThread::currentThread() || !thread()->isRunning())
        flushStream();
    else
        QMetaObject::invokeMethod(this, "flushStream", Qt::BlockingQueuedConnection);
}
