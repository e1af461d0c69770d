/*
 * Records every Qt message sent while an instance lives, in place of the handler installed before
 * it, which the destructor puts back. The static handler reaches the instance through one static
 * pointer and appends under the mutex, so messages from other threads land in the same list.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

// Collects the messages that the code under test writes while it is alive.
class MessageCollector
{
public:
    MessageCollector()
    {
        // The pointer is set before the handler is installed, so the very first message already
        // finds this collector.
        current() = this;
        m_previous = qInstallMessageHandler(&MessageCollector::handler);
    }
    ~MessageCollector()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    QStringList messages() const
    {
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }
    bool contains(const QString &text) const { return messages().contains(text); }

private:
    static MessageCollector *&current()
    {
        static MessageCollector *collector = nullptr;
        return collector;
    }
    static void handler(QtMsgType, const QMessageLogContext &, const QString &msg)
    {
        if (MessageCollector *c = current()) {
            QMutexLocker lock(&c->m_mutex);
            c->m_messages.append(msg);
        }
    }

    mutable QMutex m_mutex;
    QStringList m_messages;
    QtMessageHandler m_previous = nullptr;
};
