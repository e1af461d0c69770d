#include "globalutility.h"
#include "nounnamedfiles.h"
#include "signalquitter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
// The application object of a test that needs one in this process.
struct TestApplication {
    int argc = 1;
    char name[18] = "tst_signalquitter";
    char *argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
};

volatile sig_atomic_t s_earlierHandlerRan = 0;
extern "C" void earlierHandler(int)
{
    s_earlierHandlerRan = 1;
}
}

// A pipe of the test's own (a FIFO in the test's folder) as the child's standard error,
// which the test reads and may close while the child runs: a console that goes away.
class ConsolePipe
{
public:
    explicit ConsolePipe(const QString &path)
        : m_path(path)
    {
        const QByteArray name = QFile::encodeName(path);
        // Opened for reading first, so that the child's end opens at once.
        if (::mkfifo(name.constData(), 0600) == 0)
            m_fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~ConsolePipe() { close(); }
    ConsolePipe(const ConsolePipe &) = delete;
    ConsolePipe &operator=(const ConsolePipe &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    // What has come since the last read, waited for up to 50 ms.
    QByteArray read()
    {
        pollfd ready = {m_fd, POLLIN, 0};
        if (m_fd < 0 || ::poll(&ready, 1, 50) <= 0)
            return QByteArray();
        char buffer[65536];
        const ssize_t n = ::read(m_fd, buffer, sizeof(buffer));
        return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    QString m_path;
    int m_fd = -1;
};

// SIGTERM, SIGINT and SIGHUP end the program as closing its window does: the event loop
// quits, the shutdown runs and the log is written. Checked in this process for the loop and
// the handlers, and on the real program start-up in a child process that is signalled while
// it logs (and while it processes reports, exports or deletes). A console that goes away
// does not end the program.
class TestSignalQuitter : public QObject
{
    Q_OBJECT

    // What the child's console has shown so far.
    struct Console {
        QByteArray partialLine;
        int lastTick = -1;
        bool processing = false;
        // The lines other than ticks that the tests wait for, once seen.
        QSet<QByteArray> marks;
        QStringList recent;
        bool saw(const char *line) const { return marks.contains(line); }
    };
    // New text of the child's console, waited for a short while.
    using ConsoleSource = std::function<QByteArray()>;

    static ConsoleSource standardError(QProcess &child)
    {
        return [&child] {
            child.waitForReadyRead(50);
            return child.readAllStandardError();
        };
    }
    // The console pipe's text; the child's end is noticed as it is on standard error.
    static ConsoleSource pipeText(QProcess &child, ConsolePipe &pipe)
    {
        return [&child, &pipe] {
            const QByteArray text = pipe.read();
            child.waitForFinished(0);
            return text;
        };
    }

    // Reads the child's console line by line until `until` holds (false when the child ends
    // or time runs out first).
    static bool readUntil(QProcess &child, Console &console, const std::function<bool()> &until, int timeoutMs = 30000)
    {
        return readUntil(child, standardError(child), console, until, timeoutMs);
    }
    static bool readUntil(QProcess &child, const ConsoleSource &source, Console &console,
                          const std::function<bool()> &until, int timeoutMs = 30000)
    {
        static const QSet<QByteArray> marks{"shutting down", "export started", "deletion started"};
        QElapsedTimer timer;
        timer.start();
        while (!until()) {
            if (timer.elapsed() > timeoutMs || child.state() == QProcess::NotRunning)
                return false;
            console.partialLine += source();
            int start = 0;
            for (int end; (end = console.partialLine.indexOf('\n', start)) >= 0; start = end + 1) {
                const QByteArray line = console.partialLine.mid(start, end - start);
                if (line.startsWith("tick "))
                    console.lastTick = line.mid(5).toInt();
                else if (line.contains("[CReportProc] (processFile)"))
                    console.processing = true;
                else if (marks.contains(line))
                    console.marks.insert(line);
                console.recent.append(QString::fromLocal8Bit(line));
                if (console.recent.size() > 20)
                    console.recent.removeFirst();
            }
            console.partialLine.remove(0, start);
        }
        return true;
    }

    static QString dataFolder(const QTemporaryDir &home)
    {
        return home.filePath(QStringLiteral("XDG_DATA_HOME/PELKO GmbH/PELKO Tools"));
    }
    static QByteArray readLog(const QTemporaryDir &home)
    {
        QFile log(dataFolder(home) + QStringLiteral("/log.txt"));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }
    // The number of the last tick in the log's complete lines, -1 when there is none.
    static int lastLoggedTick(const QByteArray &text)
    {
        const int end = text.lastIndexOf("\n");
        const int at = end < 0 ? -1 : text.lastIndexOf("DEBUG:tick ", end);
        return at < 0 ? -1 : text.mid(at + 11, end - at - 11).split('\n').first().toInt();
    }
    // Waits until the child's log holds what `until` looks for (false when the child ends or
    // time runs out first).
    static bool waitForLog(QProcess &child, const QTemporaryDir &home, const std::function<bool(const QByteArray &)> &until,
                           int timeoutMs = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!until(readLog(home))) {
            if (timer.elapsed() > timeoutMs || child.state() == QProcess::NotRunning || child.waitForFinished(20))
                return false;
        }
        return true;
    }
    // Waits until the child's log holds a tick line numbered at least `tick`.
    static bool waitForLoggedTick(QProcess &child, const QTemporaryDir &home, int tick, int timeoutMs = 30000)
    {
        return waitForLog(
            child, home, [tick](const QByteArray &text) { return lastLoggedTick(text) >= tick; }, timeoutMs);
    }

    // The faults of a complete log: a line without a level prefix, ticks missing or out of
    // order, fewer ticks than `ticksShown`, or no end of the shutdown. Empty when there is none.
    static QString logFault(const QByteArray &text, int ticksShown, const QStringList &expected)
    {
        if (text.isEmpty() || !text.endsWith('\n'))
            return QStringLiteral("the log is empty or ends within a line");
        const QStringList lines = QString::fromLocal8Bit(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        int nextTick = 0;
        for (const QString &line : lines) {
            if (!line.startsWith(QLatin1String("DEBUG:")) && !line.startsWith(QLatin1String("WARN:"))
                && !line.startsWith(QLatin1String("INFO:")) && !line.startsWith(QLatin1String("CRITICAL:")))
                return QStringLiteral("a line without its level: ") + line;
            if (line.startsWith(QLatin1String("DEBUG:tick "))) {
                if (line.mid(11).toInt() != nextTick)
                    return QStringLiteral("%1 where tick %2 was due").arg(line).arg(nextTick);
                ++nextTick;
            }
        }
        if (nextTick < ticksShown)
            return QStringLiteral("%1 ticks in the log, %2 shown before").arg(nextTick).arg(ticksShown);
        for (const QString &line : expected + QStringList{QStringLiteral("DEBUG:shut down")}) {
            if (!lines.contains(line))
                return QStringLiteral("no line ") + line;
        }
        return QString();
    }

    // The report database of a child, made before it starts: `reports` reports with ten
    // results each.
    static bool makeDatabase(const QTemporaryDir &home, int reports)
    {
        const QString connection = QStringLiteral("fixture");
        bool made = false;
        {
            QDir().mkpath(dataFolder(home));
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(dataFolder(home) + QStringLiteral("/tooldb.db"));
            made = db.open() && GlobalUtility::initializeEmptyDatabase(db) && db.transaction()
                && run(db, QStringLiteral("INSERT INTO \"W358REPORTFILE\" (filepath, hash) VALUES ('reports.txt', '0123')"))
                && run(db, QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < %1) "
                                          "INSERT INTO \"W358REPORT\" (machine, date, \"result\", simserial, partnum, "
                                          "w358ver, operator, reportfile, serial) SELECT 'M' || (i % 7), "
                                          "printf('2024-%02d-%02d 10:00:00', 1 + i % 12, 1 + i % 28), 'POSITIVE', 418, "
                                          "501234, '3.2.1', 'Anna Rossi', 1, 1000 + i FROM r")
                                          .arg(reports))
                && run(db, QStringLiteral("WITH RECURSIVE t(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM t WHERE j < 10) "
                                          "INSERT INTO \"W358REPORTRESULT\" (report, test, \"result\") "
                                          "SELECT r.id, t.j * 3, 'POSITIVE' FROM \"W358REPORT\" r, t"))
                && db.commit();
        }
        QSqlDatabase::removeDatabase(connection);
        return made;
    }
    static bool run(QSqlDatabase &db, const QString &statement)
    {
        QSqlQuery query(db);
        if (query.exec(statement))
            return true;
        qWarning() << statement << query.lastError().text();
        return false;
    }
    static int resultRows(const QTemporaryDir &home)
    {
        const QString connection = QStringLiteral("check");
        int rows = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(dataFolder(home) + QStringLiteral("/tooldb.db"));
            QSqlQuery query(db);
            if (db.open() && query.exec(QStringLiteral("SELECT COUNT(1) FROM \"W358REPORTRESULT\"")) && query.next())
                rows = query.value(0).toInt();
        }
        QSqlDatabase::removeDatabase(connection);
        return rows;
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
        TestApplication test;
        SignalQuitter quitter;
        QVERIFY(quitter.isWatching());
        bool aboutToQuit = false;
        connect(&test.app, &QCoreApplication::aboutToQuit, [&aboutToQuit] { aboutToQuit = true; });
        QTimer::singleShot(0, [signal] { ::raise(signal); });
        // A loop that the signal did not end would be ended by this timer, with 7.
        QTimer::singleShot(10000, [] { QCoreApplication::exit(7); });
        QCOMPARE(test.app.exec(), 0);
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
        {
            TestApplication test;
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
            args << QStringLiteral("--process") << QUrl::fromLocalFile(folder).toString();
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
            QVERIFY2(readUntil(child, console, [&] { return console.saw("shutting down"); }), recent());
            QCOMPARE(::kill(pid_t(child.processId()), second), 0);
        }
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        const QByteArray text = readLog(home);
        const char *name = signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP";
        const QString fault =
            logFault(text, ticksBeforeSignal + 1,
                     {QStringLiteral("DEBUG:[SignalQuitter] (readSignals) quitting on %1").arg(QLatin1String(name)),
                      QStringLiteral("DEBUG:[CReportProc] (blockingCancelProcessing) called")});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        if (processing)
            QVERIFY(text.contains("[CReportProc] (processFile) Processing file"));
    }

    // The program quit while a worker is busy, on a database large enough that its work
    // lasts well beyond the quit: an export is stopped as STOP stops it, its file holding
    // the rows written so far, and a deletion is waited for. The program ends with the
    // normal exit code and a complete log, and leaves no temporary file, also where the file
    // system has no unnamed files and the export goes to a named one beside its target.
    void workerBusyAtQuit_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<bool>("unnamedFiles");
        QTest::newRow("full dump") << QStringLiteral("--export-all") << true;
        QTest::newRow("full dump, no unnamed files") << QStringLiteral("--export-all") << false;
        QTest::newRow("deletion") << QStringLiteral("--delete-all") << true;
    }
    void workerBusyAtQuit()
    {
        QFETCH(QString, work);
        QFETCH(bool, unnamedFiles);
        const bool exporting = work == QLatin1String("--export-all");
        TestApplication test;
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const int reports = 100000;
        QVERIFY(makeDatabase(home, reports));
        const QString out = home.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        const QString target = out + QStringLiteral("/all.csv");
        {
            QFile earlier(target);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier;\n");
        }
        QStringList args{QStringLiteral(PELKO_SIGNALCHILD_QML), work};
        if (exporting)
            args << QUrl::fromLocalFile(target).toString();

        QProcess child;
        QProcessEnvironment env = environment(home.path());
        if (!unnamedFiles)
            preloadNoUnnamedFiles(env);
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(PELKO_SIGNALCHILD), args);
        QVERIFY(child.waitForStarted(10000));
        Console console;
        const auto recent = [&console] { return qPrintable(console.recent.join(QLatin1Char('\n'))); };
        // Where the file system has no unnamed files, the export's file shows beside its target.
        const auto outFiles = [&out] { return QDir(out).entryList(QDir::Files | QDir::Hidden); };
        QVERIFY2(readUntil(child, console,
                           [&] {
                               return console.saw(exporting ? "export started" : "deletion started")
                                   && (unnamedFiles || outFiles().size() > 1);
                           }),
                 recent());
        QCOMPARE(::kill(pid_t(child.processId()), SIGTERM), 0);
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        const QByteArray log = readLog(home);
        const QString fault = logFault(log, 0, {QStringLiteral("DEBUG:[SignalQuitter] (readSignals) quitting on SIGTERM")});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(outFiles(), QStringList{QStringLiteral("all.csv")});
        if (exporting) {
            QVERIFY(log.contains("DEBUG:[CReportExp] (exportAllToCSV) STOP requested\n"));
            QFile dump(target);
            QVERIFY(dump.open(QIODevice::ReadOnly));
            const QByteArray text = dump.readAll();
            QVERIFY(text.startsWith("id;machine;partnum;serial;date;w358ver;operator;finalresult;testname;testid;testresult;\n"));
            QVERIFY(text.endsWith(";\n"));
            QVERIFY2(text.count('\n') < 10 * reports + 1, "the export ran to its end");
        } else {
            QCOMPARE(resultRows(home), 0);
        }
    }

    // A console that goes away, at start-up or while the program runs (standard error a
    // pipe whose reader ends, as in "PELKO_Tools 2>&1 | head -1"), does not end the program:
    // it goes on, log.txt gets every line, and it ends on SIGTERM as usual.
    void closedConsole_data()
    {
        QTest::addColumn<bool>("midRun");
        QTest::newRow("at start-up") << false;
        QTest::newRow("while running") << true;
    }
    void closedConsole()
    {
        QFETCH(bool, midRun);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        ConsolePipe pipe(home.filePath(QStringLiteral("console")));
        QVERIFY(pipe.isOpen());
        QProcess child;
        child.setProcessEnvironment(environment(home.path()));
        child.setStandardErrorFile(pipe.path());
        child.start(QStringLiteral(PELKO_SIGNALCHILD), {QStringLiteral(PELKO_SIGNALCHILD_QML)});
        QVERIFY(child.waitForStarted(10000));
        Console console;
        if (midRun) {
            QVERIFY2(readUntil(child, pipeText(child, pipe), console, [&] { return console.lastTick >= 300; }),
                     qPrintable(console.recent.join(QLatin1Char('\n'))));
        }
        pipe.close();
        // Well past what the console showed, and past what the pipe could have held.
        const int ticksShown = console.lastTick + 1;
        QVERIFY2(waitForLoggedTick(child, home, ticksShown + 5000),
                 qPrintable(QStringLiteral("the program ended: exit status %1, code %2")
                                .arg(int(child.exitStatus()))
                                .arg(child.exitCode())));
        QCOMPARE(::kill(pid_t(child.processId()), SIGTERM), 0);
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QString fault = logFault(readLog(home), ticksShown + 5000,
                                       {QStringLiteral("DEBUG:[SignalQuitter] (readSignals) quitting on SIGTERM")});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
    // Started with standard streams closed (as in "PELKO_Tools 2>&-"), the program lends
    // their numbers to nothing of its own: the X connection in place of standard error would
    // take the log's console copy and hang the window. The window shows, log.txt gets every
    // line, and SIGTERM ends the program as usual.
    void closedStandardStreams_data()
    {
        QTest::addColumn<QString>("closing");
        QTest::newRow("standard error") << QStringLiteral("2>&-");
        QTest::newRow("standard output") << QStringLiteral(">&-");
        QTest::newRow("all three") << QStringLiteral("<&- >&- 2>&-");
    }
    void closedStandardStreams()
    {
        QFETCH(QString, closing);
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under xvfb-run)");
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess child;
        QProcessEnvironment env = environment(home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        child.setProcessEnvironment(env);
        // The shell closes the streams and becomes the program.
        child.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\" ") + closing, QStringLiteral(PELKO_SIGNALCHILD),
                     QStringLiteral(PELKO_SIGNALCHILD_QML), QStringLiteral("--window")});
        QVERIFY(child.waitForStarted(10000));
        const QByteArray frameLine = "DEBUG:first frame\n";
        // The first frame, and the log going on after it.
        int tickAtFrame = -1;
        const bool drawn = waitForLog(child, home, [&](const QByteArray &text) {
            const int at = text.indexOf(frameLine);
            if (at < 0)
                return false;
            tickAtFrame = lastLoggedTick(text.left(at));
            return true;
        });
        QVERIFY2(drawn, qPrintable(QStringLiteral("no first frame: %1, %2 bytes of log")
                                       .arg(child.state() == QProcess::NotRunning ? QStringLiteral("the program ended")
                                                                                  : QStringLiteral("the program hangs"))
                                       .arg(readLog(home).size())));
        const int ticksLogged = tickAtFrame + 2000;
        QVERIFY(waitForLoggedTick(child, home, ticksLogged));
        QCOMPARE(::kill(pid_t(child.processId()), SIGTERM), 0);
        QVERIFY2(child.waitForFinished(30000), "SIGTERM did not end the program");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QString fault = logFault(readLog(home), ticksLogged + 1,
                                       {QString::fromLatin1(frameLine.trimmed()),
                                        QStringLiteral("DEBUG:[SignalQuitter] (readSignals) quitting on SIGTERM")});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
};

QTEST_APPLESS_MAIN(TestSignalQuitter)
#include "tst_signalquitter.moc"
