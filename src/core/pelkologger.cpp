#include "pelkologger.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>

#include <atomic>

namespace {
// Qt's own handler, captured at program start (resetting the handler returns the one in
// place) so that every message still reaches the console or debugger output.
const QtMessageHandler capturedAtStart = qInstallMessageHandler(nullptr);
std::atomic<QtMessageHandler> defaultOutput{capturedAtStart};

void passOn(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    if (const QtMessageHandler handler = defaultOutput.load(std::memory_order_acquire))
        handler(type, context, msg);
}

const char kDefaultCategory[] = "default";

const char *orNull(const QByteArray &text)
{
    return text.isNull() ? nullptr : text.constData();
}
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

QtMessageHandler PelkoLogger::setDefaultOutput(QtMessageHandler handler)
{
    return defaultOutput.exchange(handler, std::memory_order_acq_rel);
}

PelkoLogger::QueuedMessage::QueuedMessage(int type, const QMessageLogContext &context, const QString &msg)
    : type(type)
    , line(context.line)
    , msg(msg)
    , file(context.file)
    , function(context.function)
    , defaultCategory(context.category && qstrcmp(context.category, kDefaultCategory) == 0 ? kDefaultCategory : nullptr)
    , category(defaultCategory ? nullptr : context.category)
{
}

// What a queued message holds in memory, allocation overhead included.
int PelkoLogger::QueuedMessage::cost() const
{
    constexpr int kPerAllocation = 32;
    return int(sizeof(QueuedMessage)) + msg.size() * int(sizeof(QChar)) + file.size() + function.size()
        + category.size() + 4 * kPerAllocation;
}

void PelkoLogger::messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    PelkoLogger *logger = instance();
    if (type == QtFatalMsg)
        logger->writeFatal(context, msg);
    else
        logger->enqueue(QueuedMessage(type, context, msg));
}

// The process ends when the handler returns: everything queued before goes to the file and
// the default output first, then the fatal line, handed to the file at once, and last the
// default handler, all on this thread.
void PelkoLogger::writeFatal(const QMessageLogContext &context, const QString &msg)
{
    flush();
    {
        QMutexLocker lock(&m_mutex);
        writeLocked(QtFatalMsg, msg);
        m_stream->flush();
    }
    passOn(QtFatalMsg, context, msg);
}

void PelkoLogger::logToFile(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    Q_UNUSED(context)
    writeLine(type, msg);
}

void PelkoLogger::enqueue(QueuedMessage &&message)
{
    const int cost = message.cost();
    // The logger thread itself never waits for room: nobody else would make it.
    const bool mayWait = QThread::currentThread() != thread();
    bool wake = false;
    {
        QMutexLocker lock(&m_queueMutex);
        while (mayWait && m_queuedBytes >= kQueueLimitBytes) {
            ++m_waitingProducers;
            m_queueTaken.wait(&m_queueMutex);
            --m_waitingProducers;
        }
        m_queue.push_back(std::move(message));
        m_queuedBytes += cost;
        wake = !m_drainPending;
        m_drainPending = true;
    }
    if (wake)
        QMetaObject::invokeMethod(this, &PelkoLogger::drainQueue, Qt::QueuedConnection);
}

// On the logger thread, woken by the first message after it went idle. Returns to the event
// loop between two batches, so that a flush request is served while the threads keep logging.
void PelkoLogger::drainQueue()
{
    if (writeNextBatch())
        QMetaObject::invokeMethod(this, &PelkoLogger::drainQueue, Qt::QueuedConnection);
}

// Takes the whole queue and handles its messages in queue order: the line to the file, then
// the message to the default handler. Returns false, and lets the next message wake the
// logger thread again, when nothing was queued.
bool PelkoLogger::writeNextBatch()
{
    Batch batch = std::move(m_spare);
    batch.clear();
    {
        QMutexLocker lock(&m_queueMutex);
        batch.swap(m_queue);
        m_queuedBytes = 0;
        if (batch.empty())
            m_drainPending = false;
        if (m_waitingProducers > 0)
            m_queueTaken.wakeAll();
    }
    for (const QueuedMessage &message : batch) {
        writeLine(message.type, message.msg);
        const QMessageLogContext context(orNull(message.file), message.line, orNull(message.function),
                                         message.defaultCategory ? message.defaultCategory : orNull(message.category));
        passOn(static_cast<QtMsgType>(message.type), context, message.msg);
    }
    const bool wrote = !batch.empty();
    batch.clear();
    m_spare = std::move(batch);
    return wrote;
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

// Everything queued before this call is either written already or still in the queue, so
// one batch completes it.
void PelkoLogger::flushStream()
{
    writeNextBatch();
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
