#pragma once

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlError>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <atomic>

// Fails a Qt Quick test run on every warning that names one of the program's QML
// documents (qrc:/..., apart from Qt's own qrc:/qt-project.org/...) or one of the test's
// own documents below the source folder. A warning during a test function fails that
// function at once; one at any other time (while a document loads, between test cases, on
// another thread) fails the next test function that starts, or the end of the run.
//
// Two sources feed it: the engines' warning signals (binding loops, script errors, failed
// assignments: everything the QML engine reports) and a message handler for the rest.
// The handler must sit on top of the chain to see anything, yet the test log installs its
// own handler, which passes nothing on, when the first test case starts, and the program
// installs its log handler whenever its context is created. attach(), called by the test
// set-up for every event of the GUI thread, therefore puts the handler back on top; it
// passes every message on to the handler it displaced. A handler below that passes
// messages back up (as a test's own probe may) reaches this one a second time: that
// message then goes to the test log.
//
// A warning that a test expects through ignoreWarning() is still counted: the check
// decides before the test log sees the message. No test expects one.
class QmlWarningGuard
{
public:
    // At application start, before any document loads.
    static void install()
    {
        State &s = state();
        QtMessageHandler previous = qInstallMessageHandler(&handler);
        if (previous != &handler) {
            s.next = previous;
            s.initial = previous;
        }
    }

    // An engine's warning; the same text then usually comes through the message handler,
    // where it is not counted twice.
    static void engineWarning(const QQmlError &error)
    {
        if (!isWarning(error.messageType()) || !namesProjectDocument(error.toString()))
            return;
        {
            QMutexLocker lock(&state().mutex);
            state().lastEngineWarning = error.toString();
        }
        report(error.toString(), error.url().toString().toUtf8(), error.line());
    }

    // Back on top of the chain; while a test function runs, the warnings that came outside
    // a test function fail it.
    static void attach()
    {
        State &s = state();
        if (s.finished)
            return;
        QtMessageHandler previous = qInstallMessageHandler(&handler);
        const bool inTestFunction = QTest::currentTestFunction() != nullptr;
        if (previous != &handler) {
            // The first handler that displaces this one while the tests run is the test log.
            if (!s.testLog && inTestFunction)
                s.testLog = previous;
            s.next = previous;
        }
        if (!inTestFunction || QThread::currentThread() != QCoreApplication::instance()->thread())
            return;
        s.attached = true;
        // Not in initTestCase: a failure there would skip the test case's functions.
        if (!QByteArray(QTest::currentTestFunction()).endsWith("initTestCase"))
            failPending("outside a test function (reported in the next one)");
    }

    // At the end of the run, while the test log still records failures.
    static void finish()
    {
        State &s = state();
        if (!s.attached)
            QTest::qFail("the check for QML warnings was never active during a test function", __FILE__, __LINE__);
        failPending("after the last test function");
        // The test log stops next and puts back the handler it displaced, which may be
        // this one: from then on nothing may reach it through this handler.
        s.finished = true;
        if (s.next == s.testLog)
            s.next = s.initial.load();
    }

private:
    struct State {
        QMutex mutex;
        std::atomic<QtMessageHandler> next{nullptr};
        std::atomic<QtMessageHandler> initial{nullptr};
        std::atomic<QtMessageHandler> testLog{nullptr};
        std::atomic<bool> attached{false};
        std::atomic<bool> finished{false};
        QString lastEngineWarning;
        QStringList pending;
    };
    // Never destroyed: the handler may still be called while the process exits.
    static State &state()
    {
        static State *s = new State;
        return *s;
    }

    static bool isWarning(QtMsgType type) { return type == QtWarningMsg || type == QtCriticalMsg; }

    static bool namesProjectDocument(const QString &text)
    {
        // Never destroyed either, for the same reason.
        static const auto *programDocument = new QRegularExpression(QStringLiteral("qrc:/(?!qt-project\\.org/)"));
        static const auto *testDocuments
            = new QString(QUrl::fromLocalFile(QStringLiteral(PELKO_SOURCE_DIR)).toString() + QLatin1Char('/'));
        return text.contains(*programDocument) || text.contains(*testDocuments);
    }

    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
    {
        thread_local int depth = 0;
        State &s = state();
        if (depth > 0) {
            // Passed back up by a handler below: the message is counted already.
            const QtMessageHandler testLog = s.testLog.load();
            if (testLog && !s.finished && testLog != s.next.load())
                testLog(type, context, msg);
            return;
        }
        ++depth;
        if (const QtMessageHandler next = s.next.load())
            next(type, context, msg);
        --depth;
        if (!isWarning(type))
            return;
        const QString where = QString::fromUtf8(context.file);
        if (!namesProjectDocument(msg) && !namesProjectDocument(where))
            return;
        {
            QMutexLocker lock(&s.mutex);
            if (!s.lastEngineWarning.isNull() && msg == s.lastEngineWarning) {
                s.lastEngineWarning.clear();
                return;
            }
        }
        report(msg, context.file, context.line);
    }

    // Fails the running test function, or keeps the warning for the next one.
    static void report(const QString &text, const QByteArray &file, int line)
    {
        State &s = state();
        const bool inTestFunction = !s.finished && QTest::currentTestFunction()
            && QThread::currentThread() == QCoreApplication::instance()->thread();
        if (inTestFunction) {
            QTest::qFail(qPrintable(QStringLiteral("QML warning of a project document: ") + text),
                         file.isEmpty() ? "" : file.constData(), line);
            return;
        }
        QMutexLocker lock(&s.mutex);
        s.pending << text;
    }

    static void failPending(const char *when)
    {
        State &s = state();
        QStringList pending;
        {
            QMutexLocker lock(&s.mutex);
            pending.swap(s.pending);
        }
        if (pending.isEmpty())
            return;
        const QString text = QStringLiteral("QML warnings of project documents %1:\n  ").arg(QLatin1String(when))
            + pending.join(QStringLiteral("\n  "));
        QTest::qFail(qPrintable(text), "", 0);
    }
};
