#include "appstartup.h"
#include "creportcounter.h"
#include "creportproc.h"
#include "pipelinetestdb.h"
#include "reportlogcollector.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <memory>

// A run stopped while one file of many reports is read: by STOP, or by the program's end
// (closing the window, SIGTERM), while the file is parsed or written. The file's work ends
// at the next report, nothing of it is stored (a new file leaves no row, a changed file keeps
// its stored reports and hash), it is not counted, and the next run reads it whole.
// The application's own controller, a real folder and the real database.
class TestCReportStop : public QObject
{
    Q_OBJECT

    static constexpr int kReports = 30;
    QTemporaryDir m_folder;
    std::unique_ptr<ReportLogCollector> m_log;

    QString filePath() const { return m_folder.filePath(QStringLiteral("sim.txt")); }

    // kReports runs of one machine, a minute apart, each of its own unit, with the operator.
    QByteArray writeFile(const QString &operatorName)
    {
        QFile fixture(QStringLiteral(PELKO_TEST_DATA_DIR "/reports/example.txt"));
        if (!fixture.open(QIODevice::ReadOnly))
            return QByteArray();
        const QByteArray report = fixture.readAll().replace("Anna Rossi", operatorName.toLatin1());
        QByteArray content;
        for (int i = 0; i < kReports; ++i) {
            QByteArray run = report;
            run.replace("1:05:09 PM", QByteArray("1:") + QByteArray::number(10 + i) + ":09 PM");
            run.replace("2403000123", QByteArray::number(2403000200LL + i));
            content += run;
        }
        QFile file(filePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            return QByteArray();
        return QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
    }

    static CReportProc *controller() { return PAppContext::instance()->reportsProc(); }

    static void runAndWait()
    {
        QSignalSpy finished(controller(), &CReportProc::processingFinished);
        controller()->startProcessing();
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 1 && controller()->processState() == CReportProc::PROC_FINISHED,
                                 60000);
        // The last counts are queued to the counter.
        QCoreApplication::processEvents();
    }

    static QVariant fileHash()
    {
        return PipelineTestDb::scalar(QStringLiteral("SELECT hash FROM \"W358REPORTFILE\" WHERE filepath = 'sim.txt'"));
    }
    // The stored reports by operator, as "operator count", and the number of result rows.
    static QStringList stored()
    {
        QStringList lines;
        QSqlQuery byOperator = PipelineTestDb::run(
            QStringLiteral("SELECT operator, COUNT(1) FROM \"W358REPORT\" GROUP BY operator ORDER BY operator"));
        while (byOperator.next())
            lines << byOperator.value(0).toString() + QLatin1Char(' ') + byOperator.value(1).toString();
        lines << QStringLiteral("results %1").arg(PipelineTestDb::count(QStringLiteral("W358REPORTRESULT")));
        return lines;
    }
    static QStringList allOf(const QString &operatorName)
    {
        return {QStringLiteral("%1 %2").arg(operatorName).arg(kReports), QStringLiteral("results %1").arg(kReports * 6)};
    }
    static QString counted()
    {
        const CReportCounter *c = CReportCounter::instance();
        return QStringLiteral("new %1 changed %2 unchanged %3 skipped %4")
            .arg(c->newFiles())
            .arg(c->changedFiles())
            .arg(c->unchangedFiles())
            .arg(c->skippedFiles());
    }

private Q_SLOTS:
    void initTestCase()
    {
        PipelineTestDb::startApplication();
        m_log = std::make_unique<ReportLogCollector>();
        QVERIFY(m_folder.isValid());
        controller()->setReportsPath(QUrl::fromLocalFile(m_folder.path()).toString());
    }
    void init() { PipelineTestDb::clear(); }
    void cleanup() { CReportProc::setStopCheckHook(nullptr); }

    // The file's work asks before each of its kReports reports while it is parsed, once more
    // when no report follows, and before each report while it is written; "asked" is the
    // question at which the stop comes.
    void stopMidFile_data()
    {
        QTest::addColumn<bool>("storedBefore");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("quit");
        const int parsed = kReports + 1;
        QTest::newRow("new file, STOP before its first report") << false << 1 << false;
        QTest::newRow("new file, STOP while parsed") << false << kReports / 2 << false;
        QTest::newRow("new file, STOP before the first write") << false << parsed + 1 << false;
        QTest::newRow("new file, STOP while written") << false << parsed + kReports / 2 << false;
        QTest::newRow("new file, STOP before its last write") << false << parsed + kReports << false;
        QTest::newRow("changed file, STOP while parsed") << true << kReports / 2 << false;
        QTest::newRow("changed file, STOP while written") << true << parsed + kReports / 2 << false;
        QTest::newRow("new file, program ends while written") << false << parsed + kReports / 2 << true;
        QTest::newRow("changed file, program ends while parsed") << true << kReports / 2 << true;
        QTest::newRow("changed file, program ends while written") << true << parsed + 2 << true;
    }
    void stopMidFile()
    {
        QFETCH(bool, storedBefore);
        QFETCH(int, asked);
        QFETCH(bool, quit);
        QVariant hashBefore;
        if (storedBefore) {
            QVERIFY(!writeFile(QStringLiteral("Old Operator")).isEmpty());
            runAndWait();
            QCOMPARE(stored(), allOf(QStringLiteral("Old Operator")));
            hashBefore = fileHash();
        }
        const QByteArray hash = writeFile(QStringLiteral("New Operator"));
        QVERIFY(!hash.isEmpty());

        // At the chosen question the file's work waits until the run has been stopped.
        QSemaphore reached;
        std::atomic_int lastAsked{0};
        std::atomic_bool waitedInVain{false};
        CReportProc::setStopCheckHook([&](const QString &key, int question, const std::atomic_bool &stop) {
            if (key != QLatin1String("sim.txt"))
                return;
            lastAsked = question;
            if (question != asked)
                return;
            reached.release();
            QDeadlineTimer deadline(60000);
            while (!stop.load() && !deadline.hasExpired())
                QThread::msleep(1);
            waitedInVain = !stop.load();
        });
        QSignalSpy finished(controller(), &CReportProc::processingFinished);
        controller()->startProcessing();
        QTRY_VERIFY_WITH_TIMEOUT(reached.available() > 0, 60000);
        if (quit)
            AppStartup::shutdown(); // returns once no file of the run is being read
        else
            controller()->cancelProcessing();
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 1 && controller()->processState() == CReportProc::PROC_FINISHED,
                                 60000);
        QCoreApplication::processEvents();
        QVERIFY(!waitedInVain);
        if (storedBefore) {
            QCOMPARE(stored(), allOf(QStringLiteral("Old Operator")));
            QCOMPARE(fileHash(), hashBefore);
        } else {
            QCOMPARE(stored(), QStringList{QStringLiteral("results 0")});
            QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTFILE")), 0);
        }
        // Neither read nor failed, as a file that the stop came before.
        QCOMPARE(counted(), QStringLiteral("new 0 changed 0 unchanged 0 skipped 0"));
        // The work ended at the question that saw the stop.
        QCOMPARE(lastAsked.load(), asked);

        CReportProc::setStopCheckHook(nullptr);
        runAndWait();
        QCOMPARE(counted(), storedBefore ? QStringLiteral("new 0 changed 1 unchanged 0 skipped 0")
                                         : QStringLiteral("new 1 changed 0 unchanged 0 skipped 0"));
        QCOMPARE(stored(), allOf(QStringLiteral("New Operator")));
        QCOMPARE(fileHash().toString(), QString::fromLatin1(hash));
    }
};

QTEST_MAIN(TestCReportStop)
#include "tst_creportstop.moc"
