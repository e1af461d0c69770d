#include "fixturefiles.h"
#include "reportwatch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The comparison program's report file when a run ends early: a run killed while it writes
// its workbook, even by SIGKILL, leaves nothing beside the report and an earlier report as
// it was; a completed run's report takes its name with the usual permissions.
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

    QStringList arguments() const
    {
        return {QStringLiteral("-d"), path(QStringLiteral("a.db")), QStringLiteral("-c"), path(QStringLiteral("b.db")),
                QStringLiteral("-o"), path(QStringLiteral("report.xlsx"))};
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
        QVERIFY(makeDatabase(path(QStringLiteral("a.db")), {}));
        QVERIFY(makeDatabase(path(QStringLiteral("b.db")),
                             {QStringLiteral("CREATE TABLE many(i INTEGER)"),
                              QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600000) "
                                             "INSERT INTO many SELECT i FROM n")}));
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
