#include "appstartup.h"
#include "globalutility.h"
#include "pelkologger.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTest>
#include <QThread>

namespace {
// Stands in for Qt's default handler while it lives: records what the logger passes on.
class DefaultOutputRecorder
{
public:
    struct Message {
        int type;
        QString msg;
        QByteArray file;
        int line;
        QByteArray function;
        QByteArray category;
        QThread *thread;
    };

    DefaultOutputRecorder()
    {
        QMutexLocker lock(&mutex());
        current() = this;
        m_previous = PelkoLogger::setDefaultOutput(&record);
    }
    ~DefaultOutputRecorder()
    {
        PelkoLogger::instance()->flush();
        PelkoLogger::setDefaultOutput(m_previous);
        QMutexLocker lock(&mutex());
        current() = nullptr;
    }
    // Everything passed on so far, in the order the logger passed it on.
    QVector<Message> messages() const
    {
        PelkoLogger::instance()->flush();
        QMutexLocker lock(&mutex());
        return m_messages;
    }

private:
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static DefaultOutputRecorder *&current()
    {
        static DefaultOutputRecorder *recorder = nullptr;
        return recorder;
    }
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &msg)
    {
        QMutexLocker lock(&mutex());
        if (DefaultOutputRecorder *r = current())
            r->m_messages.append({type, msg, context.file, context.line, context.function, context.category,
                                  QThread::currentThread()});
    }

    QVector<Message> m_messages;
    QtMessageHandler m_previous = nullptr;
};

// Keeps the logger thread busy until it goes out of scope, so that messages stay queued.
class LoggerThreadHold
{
public:
    LoggerThreadHold()
    {
        QMetaObject::invokeMethod(PelkoLogger::instance(), [this] {
            m_held.release();
            m_release.acquire();
        });
        m_held.acquire();
    }
    ~LoggerThreadHold() { m_release.release(); }

private:
    QSemaphore m_held;
    QSemaphore m_release;
};

// Lines "<head><thread> <number> ..." must hold every number below perThread once for each
// thread, in increasing order. Returns what is wrong, or nothing.
QString sequenceFault(const QStringList &lines, const QString &head, int threadCount, int perThread)
{
    QVector<int> next(threadCount, 0);
    for (const QString &line : lines) {
        if (!line.startsWith(head))
            continue;
        const QStringList parts = line.mid(head.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool threadOk = false;
        bool numberOk = false;
        const int t = parts.value(0).toInt(&threadOk);
        const int i = parts.value(1).toInt(&numberOk);
        if (!threadOk || !numberOk || t < 0 || t >= threadCount)
            return QStringLiteral("unexpected line: ") + line.left(80);
        if (i != next[t])
            return QStringLiteral("thread %1: line %2 where %3 was due").arg(t).arg(i).arg(next[t]);
        ++next[t];
    }
    for (int t = 0; t < threadCount; ++t) {
        if (next[t] != perThread)
            return QStringLiteral("thread %1: %2 of %3 lines").arg(t).arg(next[t]).arg(perThread);
    }
    return QString();
}

// The lines that start with head, with head cut off.
QStringList withHead(const QStringList &lines, const QString &head)
{
    QStringList out;
    for (const QString &line : lines) {
        if (line.startsWith(head))
            out << line.mid(head.size());
    }
    return out;
}

// What a look at a process in /proc finds: ended, or each of its threads with its state and
// how often it has been switched in and out.
struct ProcessLook {
    bool ended = false;
    QMap<QString, QByteArray> threads;

    static ProcessLook of(qint64 pid)
    {
        ProcessLook look;
        const QString base = QStringLiteral("/proc/%1").arg(pid);
        QFile stat(base + QStringLiteral("/stat"));
        // A process that has ended is a zombie until its parent reaps it, and gone after.
        if (!stat.open(QIODevice::ReadOnly)) {
            look.ended = true;
            return look;
        }
        const QByteArray statText = stat.readAll();
        const int afterName = statText.lastIndexOf(')');
        if (afterName < 0 || statText.mid(afterName + 2, 1) == "Z") {
            look.ended = true;
            return look;
        }
        for (const QString &tid : QDir(base + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile status(base + QStringLiteral("/task/") + tid + QStringLiteral("/status"));
            if (!status.open(QIODevice::ReadOnly))
                continue;
            QByteArray summary;
            for (const QByteArray &line : status.readAll().split('\n')) {
                if (line.startsWith("State:") || line.contains("ctxt_switches:"))
                    summary += line.simplified() + ' ';
            }
            look.threads.insert(tid, summary);
        }
        return look;
    }

    // Every thread waits for something (state S) and none of them has run since the look
    // before: a process whose threads all wait on each other and on the outside stays so
    // until the outside moves.
    bool restsSince(const ProcessLook &before) const
    {
        if (ended || before.ended || threads.isEmpty() || threads != before.threads)
            return false;
        for (const QByteArray &summary : threads) {
            if (!summary.startsWith("State: S"))
                return false;
        }
        return true;
    }
};

void logFromThreads(int threadCount, int perThread, int pauseEvery, const QString &text)
{
    QList<QThread *> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads << QThread::create([=] {
            for (int i = 0; i < perThread; ++i) {
                qDebug("%s%d %d %s", qPrintable(text), t, i, qPrintable(text));
                if (pauseEvery > 0 && i % pauseEvery == pauseEvery - 1)
                    QThread::msleep(20);
            }
        });
        threads.last()->start();
    }
    for (QThread *thread : qAsConst(threads)) {
        thread->wait();
        delete thread;
    }
}
}

// What reaches log.txt: the line format, escaping, messages of other threads, a fresh
// file at every start and the fatal message; and what reaches Qt's default handler.
class TestPelkoLogger : public QObject
{
    Q_OBJECT

    static QStringList fileLines()
    {
        QFile file(GlobalUtility::appDataPath() + QStringLiteral("/log.txt"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static QStringList logLines()
    {
        PelkoLogger::instance()->flush();
        return fileLines();
    }
    // The child's console shows each message as its type and text.
    static QProcessEnvironment childEnvironment()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{type} %{message}"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        return env;
    }
    static int runChild(const QStringList &args)
    {
        QProcess child;
        child.start(QStringLiteral(PELKO_LOGCHILD), args);
        if (!child.waitForFinished(20000))
            return -1000;
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -999;
    }

private Q_SLOTS:
    void initTestCase()
    {
        AppStartup::setIdentity();
        QVERIFY(GlobalUtility::setupAppDataLocation());
        GlobalUtility::instance()->installMessageHandler();
    }

    void lineFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("line");
        QTest::newRow("debug") << int(QtDebugMsg) << QStringLiteral("DEBUG:abc");
        QTest::newRow("warning") << int(QtWarningMsg) << QStringLiteral("WARN:abc");
        QTest::newRow("critical") << int(QtCriticalMsg) << QStringLiteral("CRITICAL:abc");
        QTest::newRow("info") << int(QtInfoMsg) << QStringLiteral("INFO:abc");
    }
    void lineFormat()
    {
        QFETCH(int, type);
        QFETCH(QString, line);
        switch (type) {
        case QtDebugMsg:
            qDebug("abc");
            break;
        case QtWarningMsg:
            qWarning("abc");
            break;
        case QtCriticalMsg:
            qCritical("abc");
            break;
        case QtInfoMsg:
            qInfo("abc");
            break;
        }
        QCOMPARE(logLines().constLast(), line);
    }

    void unknownTypeWritesNothing()
    {
        qDebug("marker");
        const int before = logLines().size();
        PelkoLogger::instance()->logToFile(static_cast<QtMsgType>(99), QMessageLogContext(), QStringLiteral("ghost"));
        const QStringList lines = logLines();
        QCOMPARE(lines.size(), before);
        QVERIFY(!lines.join('\n').contains(QStringLiteral("ghost")));
    }

    void itemsAreRenderedAsTheDebugStreamDoes()
    {
        qDebug() << "[GlobalUtility]" << "(test)" << "value:" << QStringLiteral("say \"hi\"\\now\n") << true << 42;
        QCOMPARE(logLines().constLast(),
                 QStringLiteral("DEBUG:[GlobalUtility] (test) value: \"say \\\"hi\\\"\\\\now\\n\" true 42"));
    }

    void linesFromWorkerThreads()
    {
        QList<QThread *> threads;
        for (int t = 0; t < 4; ++t) {
            threads << QThread::create([t] {
                for (int i = 0; i < 50; ++i)
                    qWarning("worker %d line %d", t, i);
            });
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            QVERIFY(thread->wait(10000));
            delete thread;
        }
        const QStringList lines = logLines();
        for (int t = 0; t < 4; ++t) {
            int last = -1;
            for (int i = 0; i < 50; ++i) {
                const int at = lines.indexOf(QStringLiteral("WARN:worker %1 line %2").arg(t).arg(i));
                QVERIFY2(at > last, qPrintable(QStringLiteral("worker %1 line %2").arg(t).arg(i)));
                last = at;
            }
        }
    }

    // Bursts that the logger takes in several parts (the threads pause now and then, so
    // parts are taken while they log): no line lost or doubled, each thread's lines in the
    // order it logged them.
    void burstsFromWorkerThreads()
    {
        const int threadCount = 4;
        const int perThread = 2000;
        QList<QThread *> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads << QThread::create([t] {
                for (int i = 0; i < perThread; ++i) {
                    qDebug("burst %d %d", t, i);
                    if (i % 500 == 499)
                        QThread::msleep(30);
                }
            });
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            QVERIFY(thread->wait(20000));
            delete thread;
        }
        QVector<int> next(threadCount, 0);
        for (const QString &line : logLines()) {
            if (!line.startsWith(QLatin1String("DEBUG:burst ")))
                continue;
            const QStringList parts = line.split(QLatin1Char(' '));
            QCOMPARE(parts.size(), 3);
            const int t = parts.at(1).toInt();
            QVERIFY(t >= 0 && t < threadCount);
            QCOMPARE(parts.at(2).toInt(), next[t]);
            ++next[t];
        }
        QCOMPARE(next, QVector<int>(threadCount, perThread));
    }

    // Threads that log at the same time: every line reaches the file and the default handler
    // once, each thread's lines in its own order, both in the same (queue) order, and the
    // default handler is called on the logger thread.
    void threadsLogAtOnce_data()
    {
        QTest::addColumn<int>("threadCount");
        QTest::addColumn<int>("perThread");
        QTest::addColumn<int>("pauseEvery");
        QTest::addColumn<int>("length");
        QTest::newRow("8 threads, steady") << 8 << 5000 << 0 << 20;
        QTest::newRow("8 threads, in bursts") << 8 << 2000 << 250 << 20;
        QTest::newRow("lines longer than the queue's bound") << 3 << 2 << 0 << PelkoLogger::kQueueLimitBytes;
    }
    void threadsLogAtOnce()
    {
        QFETCH(int, threadCount);
        QFETCH(int, perThread);
        QFETCH(int, pauseEvery);
        QFETCH(int, length);
        const QString text = QStringLiteral("%1 ").arg(QLatin1String(QTest::currentDataTag()))
                                 .leftJustified(length, QLatin1Char('.'));
        DefaultOutputRecorder recorder;
        logFromThreads(threadCount, perThread, pauseEvery, text);

        const QVector<DefaultOutputRecorder::Message> passedOn = recorder.messages();
        QStringList passedTexts;
        for (const auto &message : passedOn) {
            if (!message.msg.startsWith(text))
                continue;
            passedTexts << message.msg;
            QCOMPARE(message.type, int(QtDebugMsg));
            QCOMPARE(message.thread, PelkoLogger::instance()->thread());
        }
        const QString toFile = sequenceFault(logLines(), QStringLiteral("DEBUG:") + text, threadCount, perThread);
        QVERIFY2(toFile.isEmpty(), qPrintable(toFile));
        const QString passed = sequenceFault(passedTexts, text, threadCount, perThread);
        QVERIFY2(passed.isEmpty(), qPrintable(passed));
        QVERIFY(withHead(fileLines(), QStringLiteral("DEBUG:") + text) == withHead(passedTexts, text));
    }

    // Each message reaches the default handler with its type and context, also when the
    // caller's context texts are gone by the time the logger thread gets to it.
    void defaultHandlerGetsEveryMessage_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("line");
        QTest::newRow("debug") << int(QtDebugMsg) << QStringLiteral("DEBUG:passed on");
        QTest::newRow("warning") << int(QtWarningMsg) << QStringLiteral("WARN:passed on");
        QTest::newRow("critical") << int(QtCriticalMsg) << QStringLiteral("CRITICAL:passed on");
        QTest::newRow("info") << int(QtInfoMsg) << QStringLiteral("INFO:passed on");
        QTest::newRow("unknown type: not in the file") << 99 << QString();
    }
    void defaultHandlerGetsEveryMessage()
    {
        QFETCH(int, type);
        QFETCH(QString, line);
        const int linesBefore = logLines().size();
        DefaultOutputRecorder recorder;
        QByteArray file("src/reports/creportproc.cpp");
        QByteArray function("void CReportProc::startProcessing()");
        QByteArray category("pelko.reports");
        {
            LoggerThreadHold hold;
            const QMessageLogContext context(file.constData(), 217, function.constData(), category.constData());
            PelkoLogger::messageHandler(static_cast<QtMsgType>(type), context, QStringLiteral("passed on"));
            file.fill('#');
            function.fill('#');
            category.fill('#');
        }
        const QVector<DefaultOutputRecorder::Message> passedOn = recorder.messages();
        QCOMPARE(passedOn.size(), 1);
        const DefaultOutputRecorder::Message &message = passedOn.first();
        QCOMPARE(message.type, type);
        QCOMPARE(message.msg, QStringLiteral("passed on"));
        QCOMPARE(message.file, QByteArray("src/reports/creportproc.cpp"));
        QCOMPARE(message.line, 217);
        QCOMPARE(message.function, QByteArray("void CReportProc::startProcessing()"));
        QCOMPARE(message.category, QByteArray("pelko.reports"));
        QCOMPARE(message.thread, PelkoLogger::instance()->thread());
        const QStringList lines = logLines();
        QCOMPARE(lines.size(), linesBefore + (line.isEmpty() ? 0 : 1));
        if (!line.isEmpty())
            QCOMPARE(lines.constLast(), line);
    }

    // Standard error into a pipe that nobody reads for a while: the threads that log wait
    // once the queue is full, and every line arrives in the file and on the console once
    // the pipe is read again.
    void blockedConsoleHoldsUpTheThreadsThatLog()
    {
        const int threadCount = 8;
        const int perThread = 2000;
        const int length = 2000; // all lines together take 16 times the queue's bound
        QProcess child;
        child.setProcessEnvironment(childEnvironment());
        child.start(QStringLiteral(PELKO_LOGCHILD),
                    {QStringLiteral("--flood"), QString::number(threadCount), QString::number(perThread),
                     QString::number(length)});
        QVERIFY(child.waitForStarted(10000));

        // This thread runs no event loop until the child rests, so nobody reads its standard
        // error: the pipe fills, the logger thread waits to write, and the threads that log
        // must wait too, each of them and the main thread that waits for them. A child whose
        // threads logged on without waiting ends instead.
        QElapsedTimer waited;
        waited.start();
        ProcessLook look = ProcessLook::of(child.processId());
        for (;;) {
            QThread::msleep(50);
            const ProcessLook next = ProcessLook::of(child.processId());
            QVERIFY2(!next.ended, "the child ended while nobody read its console");
            if (next.restsSince(look)) {
                look = next;
                break;
            }
            look = next;
            QVERIFY2(waited.elapsed() < 120000, "the child did not come to rest while nobody read its console");
        }
        // It rests with the main thread, the logger thread and each thread that logs still
        // there: none of them got through its lines.
        QVERIFY2(look.threads.size() >= threadCount + 2,
                 qPrintable(QStringLiteral("the child rests with %1 threads").arg(look.threads.size())));

        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        const QString out = QString::fromLatin1(child.readAllStandardOutput());
        const QRegularExpressionMatch held = QRegularExpression(QStringLiteral("most_held_lines=(\\d+)")).match(out);
        QVERIFY2(held.hasMatch(), qPrintable(out));
        // The queue and the batch being written: each holds lines until its cost, at least
        // the line's characters, reaches the bound, and one line more; and a line for each
        // thread that counted its line before the logger's count of the line passed on.
        const int perQueue = PelkoLogger::kQueueLimitBytes / (2 * length) + 1;
        const int bound = 2 * perQueue + threadCount;
        QVERIFY2(held.captured(1).toInt() <= bound, qPrintable(out + QStringLiteral(" bound %1").arg(bound)));

        const QStringList console = QString::fromLocal8Bit(child.readAllStandardError()).split(QLatin1Char('\n'));
        const QStringList file = fileLines();
        const QString onConsole = sequenceFault(console, QStringLiteral("debug line "), threadCount, perThread);
        QVERIFY2(onConsole.isEmpty(), qPrintable(onConsole));
        const QString inFile = sequenceFault(file, QStringLiteral("DEBUG:line "), threadCount, perThread);
        QVERIFY2(inFile.isEmpty(), qPrintable(inFile));
        QVERIFY(withHead(console, QStringLiteral("debug line ")) == withHead(file, QStringLiteral("DEBUG:line ")));
    }

    void fileHoldsOnlyTheCurrentRun()
    {
        QCOMPARE(runChild({QStringLiteral("first run")}), 0);
        QCOMPARE(runChild({QStringLiteral("second run")}), 0);
        QFile file(GlobalUtility::appDataPath() + QStringLiteral("/log.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString text = QString::fromLocal8Bit(file.readAll());
        QVERIFY2(text.contains(QStringLiteral("DEBUG:\"second run\"")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("first run")));
    }

    void fatalMessageReachesTheFile()
    {
        QVERIFY(runChild({QStringLiteral("--fatal"), QStringLiteral("cannot go on")}) != 0);
        QFile file(GlobalUtility::appDataPath() + QStringLiteral("/log.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.contains(QStringLiteral("DEBUG:before fatal")), qPrintable(lines.join('\n')));
        QCOMPARE(lines.constLast(), QStringLiteral("FATAL:cannot go on"));
    }

    // Lines still queued when the fatal message comes reach the file and the console
    // before it.
    void fatalMessageAfterQueuedLines()
    {
        QProcess child;
        child.setProcessEnvironment(childEnvironment());
        child.start(QStringLiteral(PELKO_LOGCHILD),
                    {QStringLiteral("--fatal"), QStringLiteral("cannot go on"), QStringLiteral("4"), QStringLiteral("3000")});
        QVERIFY(child.waitForFinished(60000));
        QVERIFY(child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0);

        const QStringList file = fileLines();
        const QString inFile = sequenceFault(file, QStringLiteral("DEBUG:line "), 4, 3000);
        QVERIFY2(inFile.isEmpty(), qPrintable(inFile));
        QCOMPARE(file.constLast(), QStringLiteral("FATAL:cannot go on"));
        const QStringList console =
            QString::fromLocal8Bit(child.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString onConsole = sequenceFault(console, QStringLiteral("debug line "), 4, 3000);
        QVERIFY2(onConsole.isEmpty(), qPrintable(onConsole));
        QVERIFY(console.contains(QStringLiteral("fatal cannot go on")));
        QVERIFY(console.indexOf(QStringLiteral("fatal cannot go on")) > console.lastIndexOf(QRegularExpression(QStringLiteral("^debug line "))));
    }
};

QTEST_GUILESS_MAIN(TestPelkoLogger)
#include "tst_pelkologger.moc"
