#pragma once

#include "vinpagetestsetup.h"

#include <QMutex>
#include <QMutexLocker>
#include <QQmlContext>
#include <QStringList>

// What the code under test logs, for documents that check a button's console line. The
// test runner installs its own message handler when the tests begin, so the probe is
// started from the document and passes every message on to the handler before it.
class LogProbe : public QObject
{
    Q_OBJECT

public:
    ~LogProbe() override
    {
        if (probe() == this) {
            qInstallMessageHandler(m_previous);
            probe() = nullptr;
        }
    }
    Q_INVOKABLE void start()
    {
        if (probe() == this)
            return;
        probe() = this;
        m_previous = qInstallMessageHandler(&LogProbe::handler);
    }
    // The messages logged since the last clear() that contain the text.
    Q_INVOKABLE QStringList matching(const QString &text) const
    {
        QMutexLocker lock(&m_mutex);
        return m_messages.filter(text);
    }
    Q_INVOKABLE void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_messages.clear();
    }

private:
    static LogProbe *&probe()
    {
        static LogProbe *current = nullptr;
        return current;
    }
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
    {
        if (LogProbe *p = probe()) {
            {
                QMutexLocker lock(&p->m_mutex);
                p->m_messages.append(msg);
            }
            if (p->m_previous)
                p->m_previous(type, context, msg);
        }
    }

    mutable QMutex m_mutex;
    QStringList m_messages;
    QtMessageHandler m_previous = nullptr;
};

// The VIN page set-up (local HTTPS server, a decoder pointed at it) plus the log probe.
class TestToolsTestSetup : public VinPageTestSetup
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        VinPageTestSetup::qmlEngineAvailable(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("logProbe"), &m_probe);
    }

private:
    LogProbe m_probe;
};
