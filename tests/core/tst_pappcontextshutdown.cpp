#include "pappcontext.h"
#include "reports/pipelinetestdb.h"
#include "threadgate.h"

#include <QAtomicInt>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <memory>

// The end of the application context while its report workers still fail on the database:
// every failure is announced on that context, which stays reachable until its tool objects
// are gone, and no second context comes to exist, neither then nor when a worker thread
// asks for one afterwards.
class TestPAppContextShutdown : public QObject
{
    Q_OBJECT

    QTemporaryDir m_out;

    // Makes the worker's statement fail; undone by the returned function.
    static std::function<void()> breakStatement(const QString &worker)
    {
        if (worker == QLatin1String("deletion")) {
            PipelineTestDb::run(QStringLiteral("CREATE TRIGGER keepfiles BEFORE DELETE ON \"W358REPORTFILE\" "
                                               "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
            return [] { PipelineTestDb::run(QStringLiteral("DROP TRIGGER keepfiles")); };
        }
        PipelineTestDb::run(QStringLiteral("ALTER TABLE \"W358REPORT\" RENAME TO away"));
        return [] { PipelineTestDb::run(QStringLiteral("ALTER TABLE away RENAME TO \"W358REPORT\"")); };
    }

    void request(CReportProc *proc, const QString &worker)
    {
        if (worker == QLatin1String("statistics"))
            Q_EMIT proc->requestStatUpdate();
        else if (worker == QLatin1String("deletion"))
            Q_EMIT proc->requestDeleteAllData();
        else
            Q_EMIT proc->exportToFile(CReportExp::EXP_CSV_ALL,
                                      QUrl::fromLocalFile(m_out.filePath(QStringLiteral("all.csv"))).toString(),
                                      QDate(), QDate());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_out.isValid());
        PipelineTestDb::startApplication();
        PipelineTestDb::clear();
        PipelineTestDb::Report report;
        report.machine = QStringLiteral("M");
        report.date = QStringLiteral("2024-06-01 10:00:00");
        PipelineTestDb::addResult(PipelineTestDb::addReport(PipelineTestDb::addFile(QStringLiteral("a.txt")), report), 1,
                                  QStringLiteral("OK"));
    }

    void destroyedWhileWorkerFails_data()
    {
        QTest::addColumn<QString>("worker");
        QTest::addColumn<QString>("thread");
        QTest::addColumn<bool>("connectionFails");
        const struct {
            const char *worker;
            const char *thread;
        } workers[] = {{"statistics", "ReportStatistics"}, {"deletion", "ReportDeletion"}, {"export", "ReportExport"}};
        for (const auto &w : workers) {
            QTest::addRow("%s, connection does not open", w.worker)
                << QString::fromLatin1(w.worker) << QString::fromLatin1(w.thread) << true;
            QTest::addRow("%s, statement fails", w.worker)
                << QString::fromLatin1(w.worker) << QString::fromLatin1(w.thread) << false;
        }
    }
    void destroyedWhileWorkerFails()
    {
        QFETCH(QString, worker);
        QFETCH(QString, thread);
        QFETCH(bool, connectionFails);

        PAppContext *context = PAppContext::instance();
        QVERIFY(context);
        CReportProc *proc = context->reportsProc();
        QThread *workerThread = proc->findChild<QThread *>(thread);
        QVERIFY(workerThread);

        QAtomicInt errors;
        QAtomicInt reachable;
        connect(
            context, &PAppContext::databaseError, context,
            [&errors, &reachable, context](const QString &) {
                errors.fetchAndAddOrdered(1);
                if (PAppContext::instance() == context)
                    reachable.fetchAndAddOrdered(1);
            },
            Qt::DirectConnection);

        // The request waits at the gate, which opens when the context has begun to destroy
        // its tool objects; it then runs while the controller waits for its threads.
        std::unique_ptr<UnopenableDatabase> unopenable;
        std::function<void()> repair = [] {};
        if (connectionFails)
            unopenable = std::make_unique<UnopenableDatabase>();
        else
            repair = breakStatement(worker);
        {
            ThreadGate gate(workerThread);
            request(proc, worker);
            connect(context->toolsModel(), &QObject::destroyed, [&gate] { gate.open(); });
            delete context;
        }
        unopenable.reset();
        repair();

        QCOMPARE(errors.loadAcquire(), 1);
        QCOMPARE(reachable.loadAcquire(), 1);
        QVERIFY(!PAppContext::exists());
    }

    // Without a context, a worker thread is given none and none is made for it; the
    // application's thread makes a new one.
    void noContextFromWorkerThread()
    {
        delete PAppContext::instance();
        QVERIFY(!PAppContext::exists());
        PAppContext *seen = reinterpret_cast<PAppContext *>(quintptr(1));
        std::unique_ptr<QThread> worker(QThread::create([&seen] { seen = PAppContext::instance(); }));
        worker->start();
        QVERIFY(worker->wait(30000));
        QCOMPARE(seen, static_cast<PAppContext *>(nullptr));
        QVERIFY(!PAppContext::exists());

        PAppContext *context = PAppContext::instance();
        QVERIFY(context);
        QCOMPARE(context->thread(), QThread::currentThread());
        delete context;
    }
};

QTEST_MAIN(TestPAppContextShutdown)
#include "tst_pappcontextshutdown.moc"
