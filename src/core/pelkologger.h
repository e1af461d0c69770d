#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>
#include <QtGlobal>

class QFile;
class QTextStream;

// Log sink behind the Qt message handler. Every message is queued to this object,
// which lives on the logger thread of GlobalUtility and appends one line per message
// to log.txt in the application-data folder; the file is emptied when the logger is
// created, so it always holds the current run.
//
// The handler appends each line to a queue in the order the messages arrive and wakes the
// logger thread only when the queue was empty; that thread collects for a few milliseconds,
// then takes the whole queue at once and writes it. Posting one event per message would wake
// the logger thread for every line and make the threads that log contend on its event queue.
class PelkoLogger : public QObject
{
    Q_OBJECT

public:
    static PelkoLogger *instance();

    // The message handler: queues the line and passes the message on to Qt's default handler.
    static void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg);

    // Prefix of a line by message type; empty for unknown types (nothing is written then).
    static QString prefixFor(QtMsgType type);

    // Writes every line queued so far to the file. Blocks until the logger thread has done so.
    void flush();

public Q_SLOTS:
    void logToFile(QtMsgType type, const QMessageLogContext &context, const QString &msg);

private:
    explicit PelkoLogger(QObject *parent = nullptr);
    struct QueuedLine {
        int type;
        QString msg;
    };

    void enqueue(int type, const QString &msg);
    void scheduleWrite();
    void writeQueued();
    void writeLine(int type, const QString &msg);
    void writeLocked(int type, const QString &msg);
    Q_INVOKABLE void flushStream();

    QMutex m_queueMutex;
    QVector<QueuedLine> m_queue;
    bool m_wakePending = false;
    QMutex m_mutex;
    QFile *m_file;
    QTextStream *m_stream;
};
