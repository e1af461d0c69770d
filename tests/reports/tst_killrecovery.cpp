#include "pipelinetestdb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <signal.h>

// Processing killed with SIGKILL in the middle of a run, then started again and run to the
// end: every report of the folder is stored exactly once with all of its results, and every
// file row has its hash. The runs are child processes with the real controller, on the
// test's own database.
class TestKillRecovery : public QObject
{
    Q_OBJECT

    static const int kFiles = 300;
    QTemporaryDir m_folder;
    int m_reports = 0;
    QStringList m_visualChecks;
    QStringList m_phases; // code " - " title

    // File i holds one to three reports of machine K<i>, each naming every catalogue item.
    void writeCorpus()
    {
        QSqlQuery names = PipelineTestDb::run(QStringLiteral("SELECT id, name, description FROM \"W358TESTSNAME\""));
        while (names.next()) {
            if (names.value(0).toInt() <= 30)
                m_visualChecks << names.value(1).toString();
            else
                m_phases << names.value(1).toString() + QStringLiteral(" - ") + names.value(2).toString();
        }
        QCOMPARE(m_visualChecks.size() + m_phases.size(), 100);

        const QString stars(46, QLatin1Char('*'));
        for (int i = 0; i < kFiles; ++i) {
            QDir().mkpath(m_folder.filePath(QStringLiteral("line%1").arg(i % 5)));
            QFile file(m_folder.filePath(QStringLiteral("line%1/k%2.txt").arg(i % 5).arg(i)));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
            QTextStream out(&file);
            for (int r = 0; r <= i % 3; ++r) {
                out << stars << "\n* K" << i << " - Part number: 501234\n"
                    << "Date and time: 5/6/2024 7:" << r << "0:00 AM\n"
                    << "Simulator serial number: 418\nW358 software version: 3.2.1\n"
                    << "Serial number: " << 2405000000 + i << "\nName of operator: Anna Rossi\nVISUAL RESULTS\n";
                for (const QString &check : qAsConst(m_visualChecks))
                    out << "- " << check << ": OK\n";
                out << stars << "\nSTEPS\n";
                for (const QString &phase : qAsConst(m_phases))
                    out << phase << ": PASS\n";
                out << stars << (r % 2 ? " NEGATIVE" : " POSITIVE") << " RESULT\n";
                ++m_reports;
            }
        }
    }
    static int hashedFiles()
    {
        return PipelineTestDb::scalar(QStringLiteral("SELECT COUNT(1) FROM \"W358REPORTFILE\" WHERE hash IS NOT NULL"))
            .toInt();
    }
    void startChild(QProcess &child)
    {
        child.setProgram(QStringLiteral(PELKO_PIPELINE_CHILD));
        child.setArguments({QStringLiteral("--threads"), QStringLiteral("2"), m_folder.path()});
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start();
        QVERIFY(child.waitForStarted());
    }

private Q_SLOTS:
    void initTestCase()
    {
        PipelineTestDb::startApplication();
        QVERIFY(m_folder.isValid());
        writeCorpus();
    }

    void killAndRestart()
    {
        // Two runs killed part way, at a quarter and at two thirds of the files.
        for (int share : {4, 3}) {
            const int target = kFiles * (share == 4 ? 1 : 2) / share;
            QProcess child;
            startChild(child);
            QElapsedTimer timer;
            timer.start();
            while (hashedFiles() < target && child.state() == QProcess::Running && timer.elapsed() < 120000)
                QTest::qWait(5);
            QVERIFY2(child.state() == QProcess::Running, "the run ended before it could be killed");
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished());
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            QVERIFY(hashedFiles() < kFiles);
        }

        QProcess child;
        startChild(child);
        QVERIFY(child.waitForFinished(180000));
        QCOMPARE(child.exitCode(), 0);
        const QString last = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().split('\n').last();
        QVERIFY2(last.startsWith(QStringLiteral("files=%1 ").arg(kFiles)), qPrintable(last));

        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTFILE")), kFiles);
        QCOMPARE(hashedFiles(), kFiles);
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORT")), m_reports);
        QCOMPARE(PipelineTestDb::scalar(QStringLiteral("SELECT COUNT(1) FROM (SELECT machine, date FROM \"W358REPORT\" "
                                                       "GROUP BY machine, date HAVING COUNT(1) > 1)"))
                     .toInt(),
                 0);
        QCOMPARE(PipelineTestDb::scalar(QStringLiteral("SELECT COUNT(1) FROM \"W358REPORT\" r WHERE (SELECT COUNT(1) "
                                                       "FROM \"W358REPORTRESULT\" WHERE report = r.id) <> 100"))
                     .toInt(),
                 0);
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTRESULT")), m_reports * 100);
    }
};

QTEST_MAIN(TestKillRecovery)
#include "tst_killrecovery.moc"
