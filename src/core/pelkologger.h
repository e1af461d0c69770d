#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>
#include <QtGlobal>

#include <vector>

class QFile;
class QTextStream;

// Log sink behind the Qt message handler. Every message is queued to this object,
// which lives on the logger thread of GlobalUtility and appends one line per message
// to log.txt in the application-data folder; the file is emptied when the logger is
// created, so it always holds the current run.
//
// The thread that logs only appends its message to a queue under a short lock; it wakes
// the logger thread only when that thread has gone idle. The logger thread takes the whole
// queue at once and, message by message in queue order, writes the line to the file and
// passes the message on to Qt's default handler. That handler writes to standard error,
// which blocks when it is a pipe whose reader is slow; on the logger thread this holds up
// only the logger, not the threads that log.
//
// The queue is bounded: a thread that logs while kQueueLimitBytes are queued waits until
// the logger thread has taken the queue. A producer faster than the disk or the console
// therefore waits rather than growing the queue without limit; at most two queues' worth
// of messages are held, the one being written and the one being filled.
class PelkoLogger : public QObject
{
    Q_OBJECT

public:
    static constexpr int kQueueLimitBytes = 4 << 20;

    static PelkoLogger *instance();

    // The message handler: queues the message for the file and for Qt's default handler.
    static void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg);

    // Prefix of a line by message type; empty for unknown types (nothing is written then).
    static QString prefixFor(QtMsgType type);

    // Replaces the handler that every message is passed on to after its line has been
    // written (Qt's default handler, captured at program start); returns the one before.
    static QtMessageHandler setDefaultOutput(QtMessageHandler handler);

    // Writes every line queued so far to the file. Blocks until the logger thread has done so.
    void flush();

public Q_SLOTS:
    void logToFile(QtMsgType type, const QMessageLogContext &context, const QString &msg);

private:
    explicit PelkoLogger(QObject *parent = nullptr);

    // A message with a deep copy of its context: the context's texts may belong to the
    // caller's stack.
    struct QueuedMessage {
        QueuedMessage(int type, const QMessageLogContext &context, const QString &msg);
        int cost() const;
        int type;
        int line;
        QString msg;
        QByteArray file;
        QByteArray function;
        // Qt's default category, the one of almost every message, without a copy.
        const char *defaultCategory;
        QByteArray category;
    };
    using Batch = std::vector<QueuedMessage>;

    void enqueue(QueuedMessage &&message);
    void writeFatal(const QMessageLogContext &context, const QString &msg);
    void drainQueue();
    bool writeNextBatch();
    void writeLine(int type, const QString &msg);
    void writeLocked(int type, const QString &msg);
    Q_INVOKABLE void flushStream();

    // Guards the queue and the counters beside it.
    QMutex m_queueMutex;
    QWaitCondition m_queueTaken;
    Batch m_queue;
    int m_queuedBytes = 0;
    int m_waitingProducers = 0;
    bool m_drainPending = false;
    // The logger thread's emptied batch, kept for its capacity.
    Batch m_spare;
    // Held while a line is written to the stream.
    QMutex m_mutex;
    QFile *m_file;
    QTextStream *m_stream;
};
