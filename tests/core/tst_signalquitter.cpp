#include "signalquitter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <functional>
#include <sys/types.h>

namespace {
volatile sig_atomic_t s_earlierHandlerRan = 0;
extern "C" void earlierHandler(int)
{
    s_earlierHandlerRan = 1;
}
}

// SIGTERM, SIGINT and SIGHUP end the program as closing its window does: the event loop
// quits, the shutdown runs and the log is written. Checked in this process for the loop and
// the handlers, and on the real program start-up in a child process that is signalled while
// it logs (and while it processes reports).
class TestSignalQuitter : public QObject
{
    Q_OBJECT

    // What the child's console has shown so far.
    struct Console {
        QByteArray partialLine;
        int lastTick = -1;
        bool processing = false;
        bool shuttingDown = false;
        QStringList recent;
    };

    // Reads the child's console line by line until `until` holds (false when the child ends
    // or time runs out first).
    static bool readUntil(QProcess &child, Console &console, const std::function<bool()> &until, int timeoutMs = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!until()) {
            if (timer.elapsed() > timeoutMs || child.state() == QProcess::NotRunning)
                return false;
            child.waitForReadyRead(50);
            console.partialLine += child.readAllStandardError();
            int start = 0;
            for (int end; (end = console.partialLine.indexOf('\n', start)) >= 0; start = end + 1) {
                const QByteArray line = console.partialLine.mid(start, end - start);
                if (line.startsWith("tick "))
                    console.lastTick = line.mid(5).toInt();
                else if (line.contains("[CReportProc] (processFile)"))
                    console.processing = true;
                else if (line == "shutting down")
                    console.shuttingDown = true;
                console.recent.append(QString::fromLocal8Bit(line));
                if (console.recent.size() > 20)
                    console.recent.removeFirst();
            }
            console.partialLine.remove(0, start);
        }
        return true;
    }

    static QProcessEnvironment environment(const QString &home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString dir = home + QLatin1Char('/') + QLatin1String(name);
            QDir().mkpath(dir);
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            env.insert(QLatin1String(name), dir);
        }
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{message}"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        return env;
    }

private Q_SLOTS:
    void signalQuitsTheEventLoop_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalQuitsTheEventLoop()
    {
        QFETCH(int, signal);
        int argc = 1;
        char name[] = "tst_signalquitter";
        char *argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        SignalQuitter quitter;
        QVERIFY(quitter.isWatching());
        bool aboutToQuit = false;
        connect(&app, &QCoreApplication::aboutToQuit, [&aboutToQuit] { aboutToQuit = true; });
        QTimer::singleShot(0, [signal] { ::raise(signal); });
        // A loop that the signal did not end would be ended by this timer, with 7.
        QTimer::singleShot(10000, [] { QCoreApplication::exit(7); });
        QCOMPARE(app.exec(), 0);
        QVERIFY(aboutToQuit);
    }

    // A watcher that goes hands the signals back to the handlers they had before it.
    void earlierHandlersComeBack()
    {
        struct sigaction earlier = {};
        earlier.sa_handler = earlierHandler;
        sigemptyset(&earlier.sa_mask);
        struct sigaction before[3];
        const int handled[] = {SIGTERM, SIGINT, SIGHUP};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(::sigaction(handled[i], &earlier, &before[i]), 0);
        int argc = 1;
        char name[] = "tst_signalquitter";
        char *argv[] = {name, nullptr};
        {
            QCoreApplication app(argc, argv);
            SignalQuitter quitter;
            struct sigaction during = {};
            ::sigaction(SIGTERM, nullptr, &during);
            QVERIFY(during.sa_handler != earlierHandler);
        }
        for (int i = 0; i < 3; ++i) {
            s_earlierHandlerRan = 0;
            ::raise(handled[i]);
            QCOMPARE(int(s_earlierHandlerRan), 1);
            ::sigaction(handled[i], &before[i], nullptr);
        }
    }

    // The program, signalled while it logs: it ends with the normal exit code, and log.txt
    // holds every line logged before the signal, ending with a complete line.
    void programEndsAsOnClose_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("second");
        QTest::addColumn<bool>("processing");
        QTest::newRow("SIGTERM") << int(SIGTERM) << 0 << false;
        QTest::newRow("SIGINT") << int(SIGINT) << 0 << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << 0 << false;
        QTest::newRow("SIGTERM while reports are processed") << int(SIGTERM) << 0 << true;
        QTest::newRow("SIGINT, then SIGTERM during the shutdown") << int(SIGINT) << int(SIGTERM) << false;
        QTest::newRow("SIGTERM, then SIGTERM during the shutdown") << int(SIGTERM) << int(SIGTERM) << true;
    }
    void programEndsAsOnClose()
    {
        QFETCH(int, signal);
        QFETCH(int, second);
        QFETCH(bool, processing);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QStringList args{QStringLiteral(PELKO_SIGNALCHILD_QML)};
        if (processing) {
            QFile fixture(QStringLiteral(PELKO_TEST_DATA_DIR "/pipeline/three_reports.txt"));
            QVERIFY(fixture.open(QIODevice::ReadOnly));
            const QByteArray content = fixture.readAll();
            const QString folder = home.filePath(QStringLiteral("reports"));
            for (int i = 0; i < 2000; ++i) {
                const QString sub = folder + QStringLiteral("/m%1").arg(i % 10);
                QDir().mkpath(sub);
                QFile file(sub + QStringLiteral("/r%1.txt").arg(i));
                QVERIFY(file.open(QIODevice::WriteOnly));
                QCOMPARE(file.write(content), qint64(content.size()));
            }
            args << QUrl::fromLocalFile(folder).toString();
        }

        QProcess child;
        child.setProcessEnvironment(environment(home.path()));
        child.start(QStringLiteral(PELKO_SIGNALCHILD), args);
        QVERIFY(child.waitForStarted(10000));
        Console console;
        const auto recent = [&console] { return qPrintable(console.recent.join(QLatin1Char('\n'))); };
        QVERIFY2(readUntil(child, console, [&] { return console.lastTick >= 300 && (!processing || console.processing); }),
                 recent());
        QCOMPARE(::kill(pid_t(child.processId()), signal), 0);
        const int ticksBeforeSignal = console.lastTick;
        if (second) {
            QVERIFY2(readUntil(child, console, [&] { return console.shuttingDown; }), recent());
            QCOMPARE(::kill(pid_t(child.processId()), second), 0);
        }
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        QFile log(home.filePath(QStringLiteral("XDG_DATA_HOME/PELKO GmbH/PELKO Tools/log.txt")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY(!text.isEmpty());
        QVERIFY(text.endsWith('\n'));
        const QStringList lines = QString::fromLocal8Bit(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        int nextTick = 0;
        for (const QString &line : lines) {
            QVERIFY2(line.startsWith(QLatin1String("DEBUG:")) || line.startsWith(QLatin1String("WARN:"))
                         || line.startsWith(QLatin1String("INFO:")) || line.startsWith(QLatin1String("CRITICAL:")),
                     qPrintable(line));
            if (line.startsWith(QLatin1String("DEBUG:tick "))) {
                QCOMPARE(line.mid(11).toInt(), nextTick);
                ++nextTick;
            }
        }
        QVERIFY2(nextTick > ticksBeforeSignal, qPrintable(QStringLiteral("%1 ticks in the log, %2 shown before the signal")
                                                              .arg(nextTick)
                                                              .arg(ticksBeforeSignal + 1)));
        const char *name = signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP";
        QVERIFY(lines.contains(QStringLiteral("DEBUG:[SignalQuitter] (readSignals) quitting on %1").arg(QLatin1String(name))));
        QVERIFY(lines.contains(QStringLiteral("DEBUG:[CReportProc] (blockingCancelProcessing) called")));
        QVERIFY(lines.contains(QStringLiteral("DEBUG:shut down")));
        if (processing)
            QVERIFY(!lines.filter(QStringLiteral("[CReportProc] (processFile) Processing file")).isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestSignalQuitter)
#include "tst_signalquitter.moc"
