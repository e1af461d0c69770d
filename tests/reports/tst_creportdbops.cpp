/*
 * Exercises the statistics worker and the delete-all worker, both moved onto one QThread and
 * driven by queued calls. Their signals and the application context's databaseError are connected
 * directly, so each event is appended under a mutex on the emitting thread, in emission order, and
 * the tests wait on that list. Each test starts from an emptied database filled through the test
 * helpers. Failures come from a renamed table, a trigger or an unopenable connection, which the
 * test undoes again.
 */
#include "creportdbops.h"
#include "creportdbstats.h"
#include "pipelinetestdb.h"

#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

// Database statistics and the deletion of all report data, each worker on a thread of its
// own with that thread's connection, on the real database file.
class TestCReportDBOps : public QObject
{
    Q_OBJECT

    QThread m_thread;
    CReportDBStats m_stats;
    CReportDBOps m_ops;

    // Signals of the workers and the context's error signal, in the order they came.
    QMutex m_mutex;
    // Appended by the lambdas on the worker thread and read on the test thread, hence the mutex in
    // record and events.
    QStringList m_events;
    void record(const QString &event)
    {
        QMutexLocker lock(&m_mutex);
        m_events << event;
    }
    QStringList events()
    {
        QMutexLocker lock(&m_mutex);
        return m_events;
    }

    // Adds one file and, for it, reports of machines M0, M1, ... each with results for test ids 1
    // to resultsPerReport; fill(3, 7) gives 3 reports and 21 results.
    static void fill(int reports, int resultsPerReport)
    {
        const int file = PipelineTestDb::addFile(QStringLiteral("a.txt"));
        for (int r = 0; r < reports; ++r) {
            PipelineTestDb::Report report;
            report.machine = QStringLiteral("M%1").arg(r);
            report.date = QStringLiteral("2024-06-01 10:00:00");
            const int id = PipelineTestDb::addReport(file, report);
            for (int t = 1; t <= resultsPerReport; ++t)
                PipelineTestDb::addResult(id, t, QStringLiteral("OK"));
        }
    }
    // Queued, so the counts run on the worker thread; the caller then waits for their two signals.
    void requestUpdate()
    {
        m_events.clear();
        QMetaObject::invokeMethod(&m_stats, &CReportDBStats::requestUpdate, Qt::QueuedConnection);
    }

private Q_SLOTS:
    void initTestCase()
    {
        PipelineTestDb::startApplication();
        // Both workers share the thread, so requests queued to either run one after another, which
        // the semaphore in connectionFailure relies on.
        m_stats.moveToThread(&m_thread);
        m_ops.moveToThread(&m_thread);
        m_thread.start();
        // Direct connections record each event at the moment it is emitted, on the worker thread,
        // without waiting for the test thread's event loop.
        const auto direct = Qt::DirectConnection;
        connect(&m_stats, &CReportDBStats::totReportsChanged, this,
                [this](int n) { record(QStringLiteral("reports %1").arg(n)); }, direct);
        connect(&m_stats, &CReportDBStats::totTestsChanged, this,
                [this](int n) { record(QStringLiteral("tests %1").arg(n)); }, direct);
        connect(&m_ops, &CReportDBOps::deleteAllCReportDataStarted, this, [this] { record(QStringLiteral("started")); },
                direct);
        connect(&m_ops, &CReportDBOps::deleteAllCReportDataFinished, this,
                [this] { record(QStringLiteral("finished")); }, direct);
        connect(PAppContext::instance(), &PAppContext::databaseError, this,
                [this](const QString &) { record(QStringLiteral("error")); }, direct);
    }
    void cleanupTestCase()
    {
        m_thread.quit();
        m_thread.wait();
    }
    void init() { PipelineTestDb::clear(); }

    void counts_data()
    {
        QTest::addColumn<int>("reports");
        QTest::addColumn<int>("resultsPerReport");
        QTest::newRow("empty database") << 0 << 0;
        QTest::newRow("reports without results") << 2 << 0;
        QTest::newRow("reports with results") << 3 << 7;
    }
    void counts()
    {
        QFETCH(int, reports);
        QFETCH(int, resultsPerReport);
        fill(reports, resultsPerReport);

        requestUpdate();
        // Reports come before tests: for 3 reports with 7 results each, the events are "reports 3"
        // and then "tests 21".
        QTRY_COMPARE(events().size(), 2);
        QCOMPARE(events(), (QStringList{QStringLiteral("reports %1").arg(reports),
                                        QStringLiteral("tests %1").arg(reports * resultsPerReport)}));
        QCOMPARE(m_stats.totReports(), reports);
        QCOMPARE(m_stats.totTests(), reports * resultsPerReport);

        // An unchanged count is signalled again.
        requestUpdate();
        QTRY_COMPARE(events().size(), 2);
    }

    // A failing count keeps the earlier values; after a failing first count the second is
    // not made.
    void countFailure_data()
    {
        QTest::addColumn<QString>("missingTable");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("report table") << QStringLiteral("W358REPORT") << QStringList{QStringLiteral("error")};
        QTest::newRow("result table") << QStringLiteral("W358REPORTRESULT")
                                      << QStringList{QStringLiteral("reports 2"), QStringLiteral("error")};
    }
    void countFailure()
    {
        QFETCH(QString, missingTable);
        QFETCH(QStringList, expected);
        fill(2, 3);
        requestUpdate();
        // This successful count sets 2 reports and 6 tests, the values that the failing count
        // below must leave in place.
        QTRY_COMPARE(events().size(), 2);

        fill(1, 1);
        // The renamed table makes the statements on it fail; it gets its name back before the
        // stored values are checked.
        PipelineTestDb::run(QStringLiteral("ALTER TABLE \"%1\" RENAME TO away").arg(missingTable));
        requestUpdate();
        QTRY_COMPARE(events(), expected);
        PipelineTestDb::run(QStringLiteral("ALTER TABLE away RENAME TO \"%1\"").arg(missingTable));
        QCOMPARE(m_stats.totReports(), 2);
        QCOMPARE(m_stats.totTests(), 6);
    }

    void deleteAll_data()
    {
        QTest::addColumn<int>("reports");
        QTest::newRow("empty database") << 0;
        QTest::newRow("filled database") << 40;
    }
    void deleteAll()
    {
        QFETCH(int, reports);
        fill(reports, 25);
        // Every report also held by a second file.
        const int copy = PipelineTestDb::addFile(QStringLiteral("copy of a.txt"));
        // Adds one holder row per report, all pointing at the second file, so the deletion must
        // empty this table too. The check below shows that fill adds no holder rows itself.
        PipelineTestDb::run(QStringLiteral("INSERT INTO \"W358REPORTHOLDER\" (report, reportfile) SELECT id, ? FROM "
                                           "\"W358REPORT\""),
                            {copy});
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTHOLDER")), reports);
        m_events.clear();
        QMetaObject::invokeMethod(&m_ops, &CReportDBOps::deleteAllCReportData, Qt::QueuedConnection);
        QTRY_COMPARE(events(), (QStringList{QStringLiteral("started"), QStringLiteral("finished")}));
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTHOLDER")), 0);

        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTFILE")), 0);
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORT")), 0);
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTRESULT")), 0);
        // The test-name table keeps its 100 rows; only the report tables are emptied.
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358TESTSNAME")), 100);

        // Ids start again at 1.
        const int file = PipelineTestDb::addFile(QStringLiteral("b.txt"));
        PipelineTestDb::Report report;
        report.machine = QStringLiteral("M");
        report.date = QStringLiteral("2024-06-02 08:00:00");
        const int id = PipelineTestDb::addReport(file, report);
        PipelineTestDb::addResult(id, 5, QStringLiteral("OK"));
        QCOMPARE(file, 1);
        QCOMPARE(id, 1);
        QCOMPARE(PipelineTestDb::scalar(QStringLiteral("SELECT MAX(id) FROM \"W358REPORTRESULT\"")).toInt(), 1);
    }

    // A connection that does not open is announced once (by getDatabase, not again by the
    // worker); the deletion still announces its end.
    void connectionFailure_data()
    {
        QTest::addColumn<bool>("deletion");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("statistics") << false << QStringList{QStringLiteral("error")};
        QTest::newRow("deletion") << true
                                  << QStringList{QStringLiteral("started"), QStringLiteral("error"),
                                                 QStringLiteral("finished")};
    }
    void connectionFailure()
    {
        QFETCH(bool, deletion);
        QFETCH(QStringList, expected);
        fill(2, 1);
        m_events.clear();
        {
            // While this object exists the workers' connection cannot open. It is destroyed at the
            // end of the block, before the report count below uses the database.
            UnopenableDatabase unopenable;
            if (deletion)
                QMetaObject::invokeMethod(&m_ops, &CReportDBOps::deleteAllCReportData, Qt::QueuedConnection);
            else
                QMetaObject::invokeMethod(&m_stats, &CReportDBStats::requestUpdate, Qt::QueuedConnection);
            // A request queued behind it tells when the thread is done with it.
            QSemaphore done;
            // The wait gives up after 30 seconds. Once it succeeds, every event of the request has
            // been recorded, so events() is compared once rather than polled.
            QMetaObject::invokeMethod(&m_stats, [&done] { done.release(); }, Qt::QueuedConnection);
            QVERIFY(done.tryAcquire(1, 30000));
        }
        QCOMPARE(events(), expected);
        // No report was deleted without a connection.
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORT")), 2);
    }

    // A failing statement is signalled, and the end is announced all the same.
    void deleteFailure()
    {
        fill(3, 2);
        // Aborts every delete on the file table, so one statement of the deletion fails.
        PipelineTestDb::run(QStringLiteral(
            "CREATE TRIGGER keepfiles BEFORE DELETE ON \"W358REPORTFILE\" BEGIN SELECT RAISE(ABORT, 'kept'); END"));
        m_events.clear();
        QMetaObject::invokeMethod(&m_ops, &CReportDBOps::deleteAllCReportData, Qt::QueuedConnection);
        QTRY_COMPARE(events(), (QStringList{QStringLiteral("started"), QStringLiteral("error"), QStringLiteral("finished")}));
        // Dropped before the checks so later tests can delete files again; all 3 reports remain
        // after the failed deletion.
        PipelineTestDb::run(QStringLiteral("DROP TRIGGER keepfiles"));
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORT")), 3);
    }
};

QTEST_MAIN(TestCReportDBOps)
#include "tst_creportdbops.moc"
