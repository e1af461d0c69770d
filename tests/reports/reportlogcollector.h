#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the debug messages of the process from every thread while it exists, so that the
// report tests can check the log lines that the parser and writer produce. Messages are not
// passed on: the parser logs every field, which would drown the test output.
class ReportLogCollector
{
public:
    ReportLogCollector() { s_previous = qInstallMessageHandler(&ReportLogCollector::handler); }
    ~ReportLogCollector() { qInstallMessageHandler(s_previous); }

    static QStringList messages()
    {
        QMutexLocker lock(&s_mutex);
        return s_messages;
    }
    static void clear()
    {
        QMutexLocker lock(&s_mutex);
        s_messages.clear();
    }
    static int countContaining(const QString &text)
    {
        int n = 0;
        for (const QString &message : messages())
            n += message.contains(text) ? 1 : 0;
        return n;
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type != QtDebugMsg) {
            fprintf(stderr, "%s\n", qPrintable(message));
            return;
        }
        QMutexLocker lock(&s_mutex);
        s_messages.append(message);
    }

    static inline QMutex s_mutex;
    static inline QStringList s_messages;
    static inline QtMessageHandler s_previous = nullptr;
};
