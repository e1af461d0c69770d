#include "appstartup.h"
#include "core/messagecollector.h"
#include "core/pathspelling.h"
#include "dbcompare.h"
#include "globalutility.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <sys/stat.h>

// The comparison runner with real child processes. The program embedded in this test's
// resources is the stand-in of standin.cpp; the environment variable DBCOMPARE_STANDIN,
// which the child inherits, picks how it behaves.
class TestDBCompare : public QObject
{
    Q_OBJECT

    // The runner's signals in the order they came, e.g. "started", "error 2".
    class SignalLog : public QObject
    {
    public:
        explicit SignalLog(DBCompare *runner)
        {
            connect(runner, &DBCompare::processStarted, this, [this] { events << QStringLiteral("started"); });
            connect(runner, &DBCompare::processFinished, this, [this] { events << QStringLiteral("finished"); });
            connect(runner, &DBCompare::processError, this,
                    [this](int error) { events << QStringLiteral("error %1").arg(error); });
        }
        // True once the run has ended with processFinished or processError(EXITERROR).
        bool ended() const
        {
            return events.contains(QStringLiteral("finished")) || events.contains(QStringLiteral("error 2"));
        }
        QStringList events;
    };

    QTemporaryDir m_files;

    static QString toolsDir() { return GlobalUtility::appDataPath() + QStringLiteral("/tools"); }
    static QString callFile() { return toolsDir() + QStringLiteral("/standin-call.txt"); }
    static QString url(const QString &path) { return QUrl::fromLocalFile(path).toString(); }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void write(const QString &path, const QByteArray &content)
    {
        QFile f(path);
        QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
        f.write(content);
    }
    // The stand-in's record of its call: working folder, process id, argument count, arguments.
    static QStringList call()
    {
        QStringList lines = QString::fromLocal8Bit(read(callFile())).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    static void setMode(const char *mode) { qputenv("DBCOMPARE_STANDIN", mode); }
    // Whether the text came on standard output of the earlier run with that process id, logged
    // as that run's (in one read with what came just before it, perhaps).
    static bool loggedAsEarlierOutput(const MessageCollector &log, qint64 id, const QString &text)
    {
        const QString start = QStringLiteral("[DBCOMPARE] (earlierRun) process id: %1 (processStdOut) \"").arg(id);
        for (const QString &message : log.messages()) {
            if (message.startsWith(start) && message.contains(text))
                return true;
        }
        return false;
    }
    void setPaths(DBCompare &runner, const QString &db1, const QString &db2, const QString &out)
    {
        runner.setDb1Path(db1.isEmpty() ? QString() : url(m_files.filePath(db1)));
        runner.setDb2Path(db2.isEmpty() ? QString() : url(m_files.filePath(db2)));
        runner.setOutPath(out.isEmpty() ? QString() : url(m_files.filePath(out)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        AppStartup::setIdentity();
        QVERIFY(m_files.isValid());
        QDir(GlobalUtility::appDataPath()).removeRecursively();
    }

    void init()
    {
        setMode("ok");
        QFile::remove(callFile());
        QFile::remove(toolsDir() + QStringLiteral("/standin-undying.txt"));
        QFile::remove(toolsDir() + QStringLiteral("/standin-release"));
    }

    // Runs first, on the fresh settings store and application-data folder of this process.
    void firstStartInstallsTheProgram()
    {
        QVERIFY(!QFile::exists(toolsDir()));
        const QString reportDefault = QDir::current().filePath(QStringLiteral("report.xlsx"));
        DBCompare runner;
        QVERIFY(runner.available());
        QCOMPARE(runner.toolPath(), GlobalUtility::appDataPath() + QStringLiteral("/tools/vyt-dbcompare.exe"));
        QCOMPARE(runner.db1Path(), QString());
        QCOMPARE(runner.db2Path(), QString());
        QCOMPARE(runner.outPath(), reportDefault);

        // The installed copy is the embedded program, executable for its owner, and its hash
        // file's first line is the program's SHA-256 as CMake wrote it.
        const QByteArray program = read(QStringLiteral(":/Others/tools/vyt-dbcompare.exe"));
        QVERIFY(program.size() > 1000);
        QCOMPARE(read(runner.toolPath()), program);
        const QByteArray hashFile = read(toolsDir() + QStringLiteral("/vyt-dbcompare.hash"));
        QCOMPARE(hashFile, read(QStringLiteral(":/Others/tools/vyt-dbcompare.hash")));
        QCOMPARE(hashFile.split('\n').first(), QCryptographicHash::hash(program, QCryptographicHash::Sha256).toHex());
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(runner.toolPath()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0711));
    }

    // A later start installs the program again when its hash changed, and also when the
    // installed program no longer matches its hash file (overwritten by a report, say), so
    // that a damaged program heals as a deleted one does; an intact one stays as it is.
    void laterStartsCheckTheHash_data()
    {
        QTest::addColumn<bool>("hashChanged");
        QTest::addColumn<QByteArray>("installedProgram"); // empty: left as installed
        QTest::addColumn<QString>("logLine");
        const QString tag = QStringLiteral("[GlobalUtility] (copyToAppData) ");
        QTest::newRow("same hash, intact program: the installed copy stays")
            << false << QByteArray() << tag + QStringLiteral("files are unchanged");
        QTest::newRow("same hash, damaged program: installed again")
            << false << QByteArray("PK\x03\x04 a workbook now")
            << tag + QStringLiteral("WARN: installed file does not match its hash file -> writeToDisk set to true");
        QTest::newRow("other hash: installed again")
            << true << QByteArray("edited by hand") << tag + QStringLiteral("hashCheck result: true");
    }
    void laterStartsCheckTheHash()
    {
        QFETCH(bool, hashChanged);
        QFETCH(QByteArray, installedProgram);
        QFETCH(QString, logLine);
        const QString installed = toolsDir() + QStringLiteral("/vyt-dbcompare.exe");
        const QString installedHash = toolsDir() + QStringLiteral("/vyt-dbcompare.hash");
        { DBCompare first; QVERIFY(first.available()); }
        if (!installedProgram.isEmpty())
            write(installed, installedProgram);
        if (hashChanged)
            write(installedHash, "0000\n");
        // A mode that a new copy would not have, to tell the kept copy by.
        QCOMPARE(::chmod(QFile::encodeName(installed).constData(), 0700), 0);

        MessageCollector log;
        DBCompare runner;
        QVERIFY(runner.available());
        QVERIFY2(log.contains(logLine), qPrintable(log.messages().join('\n')));
        const QByteArray program = read(QStringLiteral(":/Others/tools/vyt-dbcompare.exe"));
        QCOMPARE(read(installed), program);
        QCOMPARE(read(installedHash), read(QStringLiteral(":/Others/tools/vyt-dbcompare.hash")));
        // Copied again only where it had to be.
        struct stat after;
        QCOMPARE(::stat(QFile::encodeName(installed).constData(), &after), 0);
        QCOMPARE(after.st_mode & 0777, installedProgram.isEmpty() ? mode_t(0700) : mode_t(0711));

        // And the healed program runs.
        SignalLog signalLog(&runner);
        setPaths(runner, QStringLiteral("a.db"), QStringLiteral("b.db"), QStringLiteral("healed.xlsx"));
        runner.startProcess();
        QTRY_VERIFY(signalLog.ended());
        QCOMPARE(signalLog.events, (QStringList{QStringLiteral("started"), QStringLiteral("finished")}));
        // Leave the real stand-in in place for the runs below.
        QFile::remove(installedHash);
        DBCompare restore;
        QCOMPARE(read(installed), program);
    }

    void settersTakeUrls_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("db1path") << QStringLiteral("db1path");
        QTest::newRow("db2path") << QStringLiteral("db2path");
        QTest::newRow("outpath") << QStringLiteral("outpath");
    }
    void settersTakeUrls()
    {
        QFETCH(QString, key);
        DBCompare runner;
        const QByteArray property = key == QLatin1String("db1path") ? "db1Path"
                                    : key == QLatin1String("db2path") ? "db2Path" : "outPath";
        const int index = runner.metaObject()->indexOfProperty(property);
        QMetaProperty meta = runner.metaObject()->property(index);
        QSignalSpy changed(&runner, meta.notifySignal());
        const QString settingsKey = QStringLiteral("dbCompare/") + key;
        const QString path = m_files.filePath(QStringLiteral("unit data/unit #1.db"));

        QVERIFY(meta.write(&runner, url(path)));
        QCOMPARE(meta.read(&runner).toString(), path);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(QSettings().value(settingsKey).toString(), path);

        // The same URL again changes nothing and writes nothing.
        QSettings().remove(settingsKey);
        QVERIFY(meta.write(&runner, url(path)));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!QSettings().contains(settingsKey));

        // A text that is no file URL stores the empty path.
        QVERIFY(meta.write(&runner, QStringLiteral("https://example.invalid/units.db")));
        QCOMPARE(meta.read(&runner).toString(), QString());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(QSettings().value(settingsKey, QStringLiteral("<none>")).toString(), QString());

        // A new runner reads what was stored.
        QVERIFY(meta.write(&runner, url(path)));
        DBCompare later;
        QCOMPARE(meta.read(&later).toString(), path);
    }

    void programGetsSixArguments_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("three paths") << QStringList{QStringLiteral("a.db"), QStringLiteral("b c.db"), QStringLiteral("out.xlsx")};
        QTest::newRow("all empty") << QStringList{QString(), QString(), QString()};
    }
    void programGetsSixArguments()
    {
        QFETCH(QStringList, paths);
        DBCompare runner;
        setPaths(runner, paths[0], paths[1], paths[2]);
        SignalLog signalLog(&runner);
        MessageCollector log;
        runner.startProcess();
        QTRY_VERIFY(signalLog.ended());
        QCOMPARE(signalLog.events, (QStringList{QStringLiteral("started"), QStringLiteral("finished")}));

        const QStringList lines = call();
        QCOMPARE(lines.size(), 3 + 6);
        QCOMPARE(lines[0], QFileInfo(toolsDir()).canonicalFilePath());
        QCOMPARE(lines[2], QStringLiteral("6"));
        QCOMPARE(lines.mid(3), (QStringList{QStringLiteral("-d"), runner.db1Path(), QStringLiteral("-c"), runner.db2Path(),
                                            QStringLiteral("-o"), runner.outPath()}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(lines[4 + 2 * i], paths[i].isEmpty() ? QString() : m_files.filePath(paths[i]));
        if (!paths[2].isEmpty())
            QCOMPARE(read(runner.outPath()), QByteArray("stand-in report\n"));

        const QString tag = QStringLiteral("[DBCOMPARE] (startProcess) ");
        QVERIFY(log.contains(tag + QStringLiteral("program: \"%1\"").arg(runner.toolPath())));
        QVERIFY(log.contains(tag + QStringLiteral("toolPath exists: true")));
        QVERIFY(log.contains(tag + QStringLiteral("(processStdOut) \"comparing ok\\n\"")));
        QVERIFY(log.contains(tag + QStringLiteral("(processStdErr) \"stand-in on stderr\\n\"")));
    }

    void endOfRun_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("logLine");
        const QString finished = QStringLiteral("[DBCOMPARE] (finished) process finished with exitCode: ");
        QTest::newRow("exit code 0") << QByteArray("ok") << QStringList{QStringLiteral("started"), QStringLiteral("finished")}
                                     << finished + QStringLiteral("0 and exitStatus: QProcess::NormalExit");
        QTest::newRow("exit code 1") << QByteArray("exit1") << QStringList{QStringLiteral("started"), QStringLiteral("error 2")}
                                     << finished + QStringLiteral("1 and exitStatus: QProcess::NormalExit");
        QTest::newRow("crash") << QByteArray("abort")
                               << QStringList{QStringLiteral("started"), QStringLiteral("error 1"), QStringLiteral("error 2")}
                               << QStringLiteral("[DBCOMPARE] (errorOccurred) error on process: QProcess::Crashed");
    }
    void endOfRun()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QStringList, events);
        QFETCH(QString, logLine);
        DBCompare runner;
        setPaths(runner, QStringLiteral("a.db"), QStringLiteral("b.db"), QStringLiteral("end.xlsx"));
        setMode(mode.constData());
        SignalLog signalLog(&runner);
        MessageCollector log;
        runner.startProcess();
        QTRY_VERIFY(signalLog.ended());
        QTest::qWait(50); // nothing may follow the end
        QCOMPARE(signalLog.events, events);
        QVERIFY2(log.contains(logLine), qPrintable(log.messages().join('\n')));
    }

    void programThatCannotStart()
    {
        // A file where the tools folder belongs: the program cannot be put in place.
        QDir(toolsDir()).removeRecursively();
        write(toolsDir(), "not a folder");
        DBCompare runner;
        QVERIFY(!runner.available());
        SignalLog signalLog(&runner);
        MessageCollector log;
        runner.startProcess();
        QTRY_VERIFY(signalLog.events.contains(QStringLiteral("error 1")));
        QTest::qWait(50);
        // The platform reports the failed start inside the start call or just after it.
        QStringList events = signalLog.events;
        events.removeAll(QStringLiteral("started"));
        QCOMPARE(events, (QStringList{QStringLiteral("error 0"), QStringLiteral("error 1")}));
        QCOMPARE(signalLog.events.first(), QStringLiteral("error 0"));
        QVERIFY(log.contains(QStringLiteral("[DBCOMPARE] (startProcess) toolPath exists: false")));
        QVERIFY(log.contains(QStringLiteral("[DBCOMPARE] (errorOccurred) error on process: QProcess::FailedToStart")));

        // Every start of a runner without its program says so first.
        signalLog.events.clear();
        runner.startProcess();
        QTRY_VERIFY(signalLog.events.contains(QStringLiteral("error 1")));
        QCOMPARE(signalLog.events.first(), QStringLiteral("error 0"));

        QFile::remove(toolsDir());
        QVERIFY(DBCompare().available());
    }

    // A report path that names the program itself, however spelt, would turn the program
    // into a workbook: the run is refused before it starts, with the reason in the log, and
    // the program is untouched, so the next comparison with a proper path runs.
    void reportOverTheProgramIsRefused_data()
    {
        QTest::addColumn<QString>("spelling");
        for (const QString &spelling : PathSpelling::kinds())
            QTest::newRow(qPrintable(spelling)) << spelling;
        // The program runs in its own folder, where it takes a relative report path.
        QTest::newRow("relative path, another current folder") << QStringLiteral("relative path elsewhere");
    }
    void reportOverTheProgramIsRefused()
    {
        QFETCH(QString, spelling);
        DBCompare runner;
        QVERIFY(runner.available());
        const bool elsewhere = spelling == QLatin1String("relative path elsewhere");
        const PathSpelling report(elsewhere ? QStringLiteral("own path") : spelling, runner.toolPath(),
                                  m_files.filePath(QStringLiteral("report.xlsx")));
        QVERIFY(report.valid());
        const QString previousFolder = QDir::currentPath();
        if (elsewhere)
            QVERIFY(QDir::setCurrent(m_files.path()));
        runner.setDb1Path(url(m_files.filePath(QStringLiteral("a.db"))));
        runner.setDb2Path(url(m_files.filePath(QStringLiteral("b.db"))));
        runner.setOutPath(elsewhere ? QStringLiteral("file:vyt-dbcompare.exe") : report.url());
        const QList<QByteArray> program = PathSpelling::contents({runner.toolPath()});
        SignalLog signalLog(&runner);
        MessageCollector log;
        runner.startProcess();
        QCOMPARE(signalLog.events, QStringList{QStringLiteral("error 1")});
        QVERIFY2(log.contains(QStringLiteral("[DBCOMPARE] (startProcess) ERROR: the report path is the comparison program "
                                             "itself: \"%1\" the comparison is not started")
                                  .arg(runner.outPath())),
                 qPrintable(log.messages().join('\n')));
        QTest::qWait(100); // no program may have run
        QVERIFY(!QFile::exists(callFile()));
        QCOMPARE(signalLog.events, QStringList{QStringLiteral("error 1")});
        QCOMPARE(PathSpelling::contents({runner.toolPath()}), program);
        QVERIFY(QDir::setCurrent(previousFolder));

        setPaths(runner, QStringLiteral("a.db"), QStringLiteral("b.db"), QStringLiteral("proper.xlsx"));
        runner.startProcess();
        QTRY_VERIFY(signalLog.ended());
        QCOMPARE(signalLog.events.mid(1), (QStringList{QStringLiteral("started"), QStringLiteral("finished")}));
        QCOMPARE(read(m_files.filePath(QStringLiteral("proper.xlsx"))), QByteArray("stand-in report\n"));
    }

    void secondStartEndsTheFirstRun_data()
    {
        QTest::addColumn<QByteArray>("firstMode");
        // What the first program writes once the second start has cut it off, if anything.
        QTest::addColumn<QString>("lateOutput");
        QTest::newRow("ends on request") << QByteArray("wait") << QString();
        QTest::newRow("ignores the request: killed")
            << QByteArray("stubborn") << QStringLiteral("stand-in ignores the request to stop\\n");
    }
    void secondStartEndsTheFirstRun()
    {
        QFETCH(QByteArray, firstMode);
        QFETCH(QString, lateOutput);
        DBCompare runner;
        setPaths(runner, QStringLiteral("a.db"), QStringLiteral("b.db"), QStringLiteral("second.xlsx"));
        QFile::remove(m_files.filePath(QStringLiteral("second.xlsx")));
        SignalLog signalLog(&runner);
        setMode(firstMode.constData());
        runner.startProcess();
        QTRY_COMPARE(call().size(), 9); // the first program runs
        const qint64 firstPid = call().at(1).toLongLong();
        QVERIFY(firstPid > 0);

        setMode("ok");
        MessageCollector log;
        // The first program is gone (ended and reaped) when the second one starts.
        int secondStarts = 0;
        bool firstGone = false;
        connect(&runner, &DBCompare::processStarted, this, [&] {
            ++secondStarts;
            firstGone = ::kill(pid_t(firstPid), 0) == -1;
        });
        runner.startProcess();
        QVERIFY(log.messages().join('\n').contains(QStringLiteral("ending the earlier comparison")));

        // A first program that ignores the request is killed after the runner's grace period;
        // then it is reaped, and the second one starts and ends.
        QTRY_VERIFY_WITH_TIMEOUT(signalLog.ended(), 30000);
        // Logged as the first run's, apart from the second run's.
        const QString earlier = QStringLiteral("[DBCOMPARE] (earlierRun) process id: %1 ").arg(firstPid);
        QVERIFY2(log.contains(earlier + QStringLiteral("ended: QProcess::CrashExit")), qPrintable(log.messages().join('\n')));
        if (!lateOutput.isEmpty())
            QVERIFY2(loggedAsEarlierOutput(log, firstPid, lateOutput), qPrintable(log.messages().join('\n')));
        QCOMPARE(log.messages().filter(QStringLiteral("(startProcess) (processStdOut)")),
                 QStringList{QStringLiteral("[DBCOMPARE] (startProcess) (processStdOut) \"comparing ok\\n\"")});
        QCOMPARE(secondStarts, 1);
        QVERIFY(firstGone);
        QTest::qWait(100);
        QCOMPARE(signalLog.events, (QStringList{QStringLiteral("started"), QStringLiteral("started"), QStringLiteral("finished")}));
        QVERIFY(call().at(1).toLongLong() != firstPid);
        QCOMPARE(read(m_files.filePath(QStringLiteral("second.xlsx"))), QByteArray("stand-in report\n"));
    }

    // The earlier program ignores the request to stop: the runner's thread goes on while it
    // is ended, and the starts made meanwhile give one new run, with the latest paths,
    // once the earlier program has been killed after the grace period.
    void secondStartDoesNotBlock()
    {
        DBCompare runner;
        setPaths(runner, QStringLiteral("a.db"), QStringLiteral("b.db"), QStringLiteral("first.xlsx"));
        QFile::remove(m_files.filePath(QStringLiteral("first.xlsx")));
        QFile::remove(m_files.filePath(QStringLiteral("latest.xlsx")));
        SignalLog signalLog(&runner);
        setMode("stubborn");
        runner.startProcess();
        QTRY_COMPARE(call().size(), 9);
        const qint64 firstPid = call().at(1).toLongLong();
        QVERIFY(firstPid > 0);

        // Counts the turns of this thread's event loop while the earlier program is ended.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(20);
        int ticksAtNewStart = -1;
        bool firstGoneAtNewStart = false;
        connect(&runner, &DBCompare::processStarted, this, [&] {
            ticksAtNewStart = ticks;
            firstGoneAtNewStart = ::kill(pid_t(firstPid), 0) == -1;
        });

        setMode("ok");
        MessageCollector log;
        runner.startProcess();
        // The call has returned with the earlier program still running and nothing started.
        QCOMPARE(::kill(pid_t(firstPid), 0), 0);
        QCOMPARE(signalLog.events, QStringList{QStringLiteral("started")});
        setPaths(runner, QStringLiteral("a.db"), QStringLiteral("b.db"), QStringLiteral("latest.xlsx"));
        runner.startProcess();
        QCOMPARE(signalLog.events, QStringList{QStringLiteral("started")});

        QTRY_VERIFY_WITH_TIMEOUT(signalLog.ended(), 15000);
        QTest::qWait(100);
        QCOMPARE(signalLog.events, (QStringList{QStringLiteral("started"), QStringLiteral("started"), QStringLiteral("finished")}));
        QVERIFY(firstGoneAtNewStart);
        QVERIFY2(ticksAtNewStart >= 5, qPrintable(QString::number(ticksAtNewStart)));
        const QStringList messages = log.messages();
        QVERIFY(log.contains(QStringLiteral("[DBCOMPARE] (startProcess) WARN: the earlier comparison did not end on request, killing it")));
        QVERIFY(log.contains(QStringLiteral("[DBCOMPARE] (earlierRun) process id: %1 ended: QProcess::CrashExit").arg(firstPid)));
        QCOMPARE(messages.filter(QStringLiteral("toolPath exists:")).size(), 1);
        QCOMPARE(call().last(), m_files.filePath(QStringLiteral("latest.xlsx")));
        QVERIFY(call().at(1).toLongLong() != firstPid);
        QCOMPARE(read(m_files.filePath(QStringLiteral("latest.xlsx"))), QByteArray("stand-in report\n"));
        QVERIFY(!QFile::exists(m_files.filePath(QStringLiteral("first.xlsx"))));
    }

    // The earlier program is killed but does not end (stuck in the kernel, as on a hung
    // network share): the waiting run is dropped, and no later start runs a program beside
    // it, since both would write the report. What it writes meanwhile is logged as its own.
    void noNewRunBesideAnEarlierProgramThatOutlivesTheKill()
    {
        DBCompare runner;
        setPaths(runner, QStringLiteral("a.db"), QStringLiteral("b.db"), QStringLiteral("first.xlsx"));
        QFile::remove(m_files.filePath(QStringLiteral("latest.xlsx")));
        SignalLog signalLog(&runner);
        setMode("undying");
        runner.startProcess();
        const QString undying = toolsDir() + QStringLiteral("/standin-undying.txt");
        QTRY_VERIFY(QFile::exists(undying) && call().size() == 9);
        if (read(undying) != "traced\n")
            QSKIP("A process cannot be traced here (ptrace), so none outlives its kill");
        const qint64 firstPid = call().at(1).toLongLong();

        setMode("ok");
        MessageCollector log;
        runner.startProcess();
        QTRY_VERIFY_WITH_TIMEOUT(signalLog.events.size() == 2, 20000);
        QCOMPARE(signalLog.events, (QStringList{QStringLiteral("started"), QStringLiteral("error 1")}));
        QVERIFY(log.messages().join('\n').contains(QStringLiteral("ERROR: the earlier comparison did not end when killed")));

        // Compare again while the earlier program is alive: refused at once.
        setPaths(runner, QStringLiteral("a.db"), QStringLiteral("b.db"), QStringLiteral("latest.xlsx"));
        runner.startProcess();
        QCOMPARE(signalLog.events,
                 (QStringList{QStringLiteral("started"), QStringLiteral("error 1"), QStringLiteral("error 1")}));
        QVERIFY2(log.messages().join('\n').contains(QStringLiteral("ERROR: an earlier comparison still runs, process id: %1").arg(firstPid)),
                 qPrintable(log.messages().join('\n')));
        QCOMPARE(call().at(1).toLongLong(), firstPid);

        // Its end comes at last, with its last output marked as the earlier run's.
        write(toolsDir() + QStringLiteral("/standin-release"), "");
        const QString earlier = QStringLiteral("[DBCOMPARE] (earlierRun) process id: %1 ").arg(firstPid);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(earlier + QStringLiteral("ended: QProcess::CrashExit")), 20000);
        QVERIFY2(loggedAsEarlierOutput(log, firstPid, QStringLiteral("stand-in's last words\\n")),
                 qPrintable(log.messages().join('\n')));
        QVERIFY(log.messages().filter(QStringLiteral("(startProcess) (processStdOut)")).isEmpty());
        QCOMPARE(signalLog.events.size(), 3);

        // Now a start runs again.
        runner.startProcess();
        QTRY_VERIFY(signalLog.ended());
        QCOMPARE(signalLog.events.mid(3), (QStringList{QStringLiteral("started"), QStringLiteral("finished")}));
        QCOMPARE(read(m_files.filePath(QStringLiteral("latest.xlsx"))), QByteArray("stand-in report\n"));
    }

    void runnerGoneWithItsProgram_data()
    {
        QTest::addColumn<bool>("secondStart");
        QTest::newRow("program running") << false;
        QTest::newRow("program being ended, new run waiting") << true;
    }
    void runnerGoneWithItsProgram()
    {
        QFETCH(bool, secondStart);
        qint64 pid = 0;
        {
            DBCompare runner;
            setMode("stubborn");
            runner.startProcess();
            QTRY_COMPARE(call().size(), 9);
            pid = call().at(1).toLongLong();
            if (secondStart) {
                setMode("ok");
                runner.startProcess();
            }
        }
        QCOMPARE(::kill(pid_t(pid), 0), -1);
        // The waiting run never starts.
        QTest::qWait(100);
        QCOMPARE(call().at(1).toLongLong(), pid);
    }
};

QTEST_GUILESS_MAIN(TestDBCompare)
#include "tst_dbcompare.moc"
