#include "fixturefiles.h"
#include "nounnamedfiles.h"
#include "reportwatch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The comparison program's report file when a run ends early: a run killed while it writes
// its workbook, even by SIGKILL, leaves nothing beside the report and an earlier report as
// it was; where the report's file system has no unnamed files, the next run of the report
// removes what a killed run left, and only that; a completed run's report takes its name
// with the usual permissions.
class TestVytDbCompareKilled : public QObject
{
    Q_OBJECT

    QScopedPointer<QTemporaryDir> m_dir;

    QString path(const QString &name) const { return m_dir->filePath(name); }

    static bool makeDatabase(const QString &file, const QStringList &statements)
    {
        return FixtureFiles::makeDatabase(file, statements);
    }

    // Every file in the test folder with a digest of its content.
    QMap<QString, QByteArray> snapshot() const { return FixtureFiles::snapshot(m_dir->path()); }

    static bool unnamedFilesIn(const QString &folder)
    {
        const int descriptor = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY, 0600);
        if (descriptor < 0)
            return false;
        ::close(descriptor);
        return true;
    }

    bool writeReport(const QByteArray &content) const
    {
        QFile file(path(QStringLiteral("report.xlsx")));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    QStringList arguments(const QString &db2 = QStringLiteral("b.db")) const
    {
        return {QStringLiteral("-d"), path(QStringLiteral("a.db")), QStringLiteral("-c"), path(db2),
                QStringLiteral("-o"), path(QStringLiteral("report.xlsx"))};
    }

    // An empty a.db and a b.db whose comparison takes long enough to catch the program
    // while it writes its report.
    bool makeSlowComparison() const
    {
        return makeDatabase(path(QStringLiteral("a.db")), {})
            && makeDatabase(path(QStringLiteral("b.db")),
                            {QStringLiteral("CREATE TABLE many(i INTEGER)"),
                             QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600000) "
                                            "INSERT INTO many SELECT i FROM n")});
    }

    // The program as it runs where the report's file system has no unnamed files.
    static void withoutUnnamedFiles(QProcess &program)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        preloadNoUnnamedFiles(environment);
        program.setProcessEnvironment(environment);
    }

    // Starts the program on the slow comparison and returns once it writes its report under a
    // temporary name beside it.
    void startWritingUnderTemporaryName(QProcess &program) const
    {
        withoutUnnamedFiles(program);
        program.start(QStringLiteral(VYT_DBCOMPARE), arguments());
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!temporaryFiles().isEmpty() || program.state() == QProcess::NotRunning, 30000);
        QCOMPARE(program.state(), QProcess::Running);
    }

    // Stops the program once it holds its temporary file, as every run holds its file while
    // it lasts: a lock on the file, taken as another run's clean-up takes it, then fails.
    // The file is tried only while the program is stopped, so that the test's own lock never
    // meets the program's as it takes it; otherwise the program goes on and is tried again.
    void stopOnceItHoldsItsFile(QProcess &program) const
    {
        QTRY_VERIFY_WITH_TIMEOUT(program.state() != QProcess::Running || stoppedHoldingItsFile(pid_t(program.processId())),
                                 30000);
        QCOMPARE(program.state(), QProcess::Running);
    }

    bool stoppedHoldingItsFile(pid_t pid) const
    {
        if (::kill(pid, SIGSTOP) != 0)
            return false;
        for (char state = processState(pid); state != 'T'; state = processState(pid)) {
            if (state == 0 || state == 'Z' || state == 'X')
                return false;
            ::sched_yield();
        }
        const QStringList held = temporaryFiles();
        if (held.size() == 1 && lockedElsewhere(path(held.constFirst())))
            return true;
        ::kill(pid, SIGCONT);
        return false;
    }

    // The state letter of /proc/<pid>/stat ('T' once stopped), or 0 when there is none.
    static char processState(pid_t pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        // The name in parentheses before it may hold any character.
        const QByteArray line = stat.readAll();
        const int end = line.lastIndexOf(") ");
        return end < 0 || end + 2 >= line.size() ? 0 : line.at(end + 2);
    }

    // Whether another descriptor holds the file's lock.
    static bool lockedElsewhere(const QString &file)
    {
        const int descriptor = ::open(QFile::encodeName(file).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            return false;
        const bool locked = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(descriptor); // with any lock it took
        return locked;
    }

    QStringList temporaryFiles() const
    {
        return QDir(m_dir->path()).entryList({QStringLiteral("report.xlsx.*.tmp")}, QDir::Files | QDir::Hidden);
    }

    QStringList files() const { return QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

    // A quick run to the same report, comparing a.db with itself.
    void runToTheSameReport()
    {
        QProcess program;
        withoutUnnamedFiles(program);
        program.start(QStringLiteral(VYT_DBCOMPARE), arguments(QStringLiteral("a.db")));
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());
    }

private Q_SLOTS:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }

    void killedWhileWriting_data()
    {
        QTest::addColumn<bool>("earlierReport");
        QTest::newRow("no earlier report") << false;
        QTest::newRow("earlier report") << true;
    }
    void killedWhileWriting()
    {
        QFETCH(bool, earlierReport);
        if (!unnamedFilesIn(m_dir->path()))
            QSKIP("The test folder's file system has no unnamed files (O_TMPFILE)");
        QVERIFY(makeSlowComparison());
        if (earlierReport)
            QVERIFY(writeReport("an earlier report"));
        const QMap<QString, QByteArray> before = snapshot();

        QProcess program;
        program.start(QStringLiteral(VYT_DBCOMPARE), arguments());
        QVERIFY(program.waitForStarted());
        const QString report = QStringLiteral("report.xlsx");
        QTRY_VERIFY_WITH_TIMEOUT(writesReportIn(program.processId(), m_dir->path(), report)
                                     || program.state() == QProcess::NotRunning,
                                 30000);
        QCOMPARE(program.state(), QProcess::Running);

        program.kill();
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        QCOMPARE(snapshot(), before);
    }

    // Killed where the report's file system has no unnamed files, and on Windows always: the
    // temporary file stays, and the next run of the same report removes it.
    void killedRunsFileGoesWithTheNextRun()
    {
        QVERIFY(makeSlowComparison());
        QProcess killed;
        startWritingUnderTemporaryName(killed);
        killed.kill();
        QVERIFY(killed.waitForFinished(10000));
        QCOMPARE(temporaryFiles().size(), 1);

        runToTheSameReport();
        QCOMPARE(files(), (QStringList{QStringLiteral("a.db"), QStringLiteral("b.db"), QStringLiteral("report.xlsx")}));
    }

    // Two runs to one report at once: the later does not take the file of the one going on,
    // which still completes.
    void fileOfARunGoingOnStays()
    {
        QVERIFY(makeSlowComparison());
        QProcess first;
        startWritingUnderTemporaryName(first);
        // Held where it is while the other run goes.
        stopOnceItHoldsItsFile(first);
        const QStringList held = temporaryFiles();
        runToTheSameReport();
        QCOMPARE(temporaryFiles(), held);

        QCOMPARE(::kill(pid_t(first.processId()), SIGCONT), 0);
        QVERIFY(first.waitForFinished(-1)); // the slow comparison, however long a busy machine takes
        QVERIFY2(first.exitStatus() == QProcess::NormalExit && first.exitCode() == 0, first.readAllStandardError().constData());
        QCOMPARE(files(), (QStringList{QStringLiteral("a.db"), QStringLiteral("b.db"), QStringLiteral("report.xlsx")}));
    }

    // Of what lies beside the report, a run removes only a temporary file of its own program
    // for that report which no run holds.
    void onlyItsOwnLeftoverGoes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("otherUser");
        QTest::addColumn<bool>("removed");
        const QString own = QStringLiteral("report.xlsx.vyt-dbcompare-0a1b2c.tmp");
        QTest::newRow("left by a killed run") << own << false << false << true;
        QTest::newRow("another report's") << QStringLiteral("other.xlsx.vyt-dbcompare-0a1b2c.tmp") << false << false << false;
        QTest::newRow("not the program's name") << QStringLiteral("report.xlsx.0a1b2c.tmp") << false << false << false;
        QTest::newRow("not a name it makes") << QStringLiteral("report.xlsx.vyt-dbcompare-0a1b2z.tmp") << false << false << false;
        QTest::newRow("a folder") << own << true << false << false;
        QTest::newRow("another user's") << own << false << true << false;
    }
    void onlyItsOwnLeftoverGoes()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(bool, otherUser);
        QFETCH(bool, removed);
        QVERIFY(makeDatabase(path(QStringLiteral("a.db")), {QStringLiteral("CREATE TABLE t(i INTEGER)")}));
        if (folder) {
            QVERIFY(QDir().mkpath(path(name) + QStringLiteral("/inside")));
        } else {
            QFile file(path(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("PK partly written");
        }
        // nobody's user id
        if (otherUser && ::chown(QFile::encodeName(path(name)).constData(), 65534, 65534) != 0)
            QSKIP("Files of another user cannot be made here (chown needs root)");

        runToTheSameReport();
        QCOMPARE(QFileInfo::exists(path(name)), !removed);
        QVERIFY(QFileInfo::exists(path(QStringLiteral("report.xlsx"))));
    }

    void completedReport_data()
    {
        QTest::addColumn<bool>("earlierReport");
        QTest::newRow("new report") << false;
        QTest::newRow("over an earlier report") << true;
    }
    void completedReport()
    {
        QFETCH(bool, earlierReport);
        QVERIFY(makeDatabase(path(QStringLiteral("a.db")), {QStringLiteral("CREATE TABLE t(i INTEGER)")}));
        QVERIFY(makeDatabase(path(QStringLiteral("b.db")),
                             {QStringLiteral("CREATE TABLE t(i INTEGER)"), QStringLiteral("INSERT INTO t VALUES (1)")}));
        if (earlierReport)
            QVERIFY(writeReport("an earlier report"));

        QProcess program;
        program.start(QStringLiteral(VYT_DBCOMPARE), arguments());
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());

        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("a.db"), QStringLiteral("b.db"), QStringLiteral("report.xlsx")}));
        QFile file(path(QStringLiteral("report.xlsx")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(2), QByteArray("PK"));
        // Created as any new file of the user's: 0666 less the umask.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(file.fileName()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0666 & ~mask));
    }
};

QTEST_GUILESS_MAIN(TestVytDbCompareKilled)
#include "tst_vytdbcompare_killed.moc"
