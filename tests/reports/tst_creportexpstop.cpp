#include "appstartup.h"
#include "core/messagecollector.h"
#include "creportexp.h"
#include "creportproc.h"
#include "exportfiles.h"
#include "pappcontext.h"
#include "pipelinetestdb.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

using ExportFiles::kpiName;
using ExportFiles::read;
using ExportFiles::url;

// STOP and the quit (the path that SIGTERM, SIGINT, SIGHUP and closing the window take)
// while an export's statement still sorts or groups the rows before its first one: the
// export ends at once, not once the statement has got that far, with the stopped file holding
// its header and the files after it as they were. The database makes each statement stopped
// here sort for about a second (the key figures) or two (the full dump) on a fast machine,
// and for many on a busy one, before its first row; a stopped export ends within tens of
// milliseconds.
class TestCReportExpStop : public QObject
{
    Q_OBJECT

    QTemporaryDir m_out;

    // The files an export of the type writes, in the order it writes them.
    QStringList targets(int type) const
    {
        if (type == CReportExp::EXP_CSV_ALL)
            return {m_out.filePath(QStringLiteral("all.csv"))};
        return {m_out.filePath(kpiName("_kpi_firstpass_rate")), m_out.filePath(kpiName("_kpi_reports_count")),
                m_out.filePath(kpiName("_kpi_testitem_failure_count"))};
    }

    // 30000 reports of seven machines, each with ten results; the machine names of 600
    // characters, alike but for the last, make every sort and grouping by machine slow while
    // the tables stay quick to fill.
    static bool makeDatabase()
    {
        QSqlDatabase db = PipelineTestDb::db();
        // Rows that meet their keys by construction; checked, they would take as long again.
        // The whole fill is held in memory until it is committed, not written out and read
        // back page by page.
        PipelineTestDb::run(QStringLiteral("PRAGMA foreign_keys = OFF"));
        PipelineTestDb::run(QStringLiteral("PRAGMA cache_size = -65536"));
        const bool made = db.transaction() && PipelineTestDb::addFile(QStringLiteral("reports.txt")) == 1
            && PipelineTestDb::run(
                   QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
                                  "INSERT INTO \"W358REPORT\" (machine, date, \"result\", simserial, partnum, w358ver, "
                                  "operator, reportfile, serial) SELECT printf('M%0599d', i % 7), "
                                  "printf('2024-06-%02d 10:00:00', 1 + i % 28), CASE WHEN i % 3 THEN 'POSITIVE' ELSE "
                                  "'NEGATIVE' END, i, 500000 + i % 5, '3.2.1', 'Anna Rossi', 1, (i * 7919) % 30000 FROM n"))
                   .isActive()
            && PipelineTestDb::run(
                   QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299999) "
                                  "INSERT INTO \"W358REPORTRESULT\" (report, test, \"result\") SELECT 1 + i % 30000, "
                                  "1 + (i / 30000) * 7, CASE WHEN i % 4 THEN 'POSITIVE' ELSE 'NEGATIVE' END FROM n"))
                   .isActive();
        const bool committed = db.commit();
        PipelineTestDb::run(QStringLiteral("PRAGMA foreign_keys = ON"));
        PipelineTestDb::run(QStringLiteral("PRAGMA cache_size = -2000"));
        return committed && made;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_out.isValid());
        PipelineTestDb::startApplication();
        PipelineTestDb::clear();
        QVERIFY(makeDatabase());
        QCOMPARE(PipelineTestDb::count(QStringLiteral("W358REPORTRESULT")), 300000);
    }
    void cleanup() { CReportExp::setStatementHook({}); }

    // Each export stopped in its first statement, by STOP or by the quit.
    void stopWithinStatement_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("quit");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("header"); // of the file being written at the stop
        const QByteArray dumpHeader =
            "id;machine;partnum;serial;date;w358ver;operator;finalresult;testname;testid;testresult;\n";
        const QByteArray firstPassHeader = "machine;percentage;\n";
        const struct {
            const char *name;
            CReportExp::Type type;
            const char *method;
            QByteArray header;
        } exports[] = {{"full dump", CReportExp::EXP_CSV_ALL, "(exportAllToCSV)", dumpHeader},
                       {"key figures", CReportExp::EXP_CSV_KPI, "(exportKpiToCSV)", firstPassHeader},
                       {"period export", CReportExp::EXP_CSV_KPI_RANGE, "(exportKpiToCSV)", firstPassHeader}};
        for (const auto &e : exports) {
            for (const bool quit : {false, true})
                QTest::addRow("%s, %s", e.name, quit ? "quit" : "STOP")
                    << int(e.type) << quit << QString::fromLatin1(e.method) << e.header;
        }
    }
    void stopWithinStatement()
    {
        QFETCH(int, type);
        QFETCH(bool, quit);
        QFETCH(QString, method);
        QFETCH(QByteArray, header);
        const QStringList files = targets(type);
        for (const QString &path : files) {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier;\n") == 9);
        }
        PAppContext *context = PAppContext::instance();
        CReportProc *proc = context->reportsProc();
        QSignalSpy started(proc, &CReportProc::exportStarted);
        QSignalSpy finished(proc, &CReportProc::exportFinished);
        QSignalSpy databaseErrors(context, &PAppContext::databaseError);
        QAtomicInt statements;
        QSemaphore statementBegins;
        CReportExp::setStatementHook([&] {
            statements.fetchAndAddOrdered(1);
            statementBegins.release();
        });
        MessageCollector log;

        const QString target = type == CReportExp::EXP_CSV_ALL ? files.first() : m_out.path();
        Q_EMIT proc->exportToFile(type, url(target), QDate(2024, 6, 1), QDate(2024, 6, 20));
        QVERIFY(statementBegins.tryAcquire(1, 60000));
        QElapsedTimer sinceStop;
        sinceStop.start();
        if (quit) {
            // As after the event loop: the shutdown step, then the context goes with its
            // tool objects, the controller waiting for its threads.
            AppStartup::shutdown();
            delete context;
        } else {
            proc->cancelProcessing();
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 120000);
        }
        const qint64 stopToEnd = sinceStop.elapsed();

        // The statement would still be sorting: its first row never came.
        QCOMPARE(read(files.first()), header);
        QVERIFY2(stopToEnd < 3000, qPrintable(QStringLiteral("the export ended %1 ms after the stop").arg(stopToEnd)));
        QCOMPARE(statements.loadAcquire(), 1);
        for (const QString &path : files.mid(1))
            QCOMPARE(read(path), QByteArray("earlier;\n"));
        // A stop is no failure.
        const QStringList messages = log.messages();
        const QByteArray all = messages.join(QLatin1Char('\n')).toLocal8Bit();
        const QString tag = QStringLiteral("[CReportExp] ") + method;
        QVERIFY2(messages.contains(tag + QStringLiteral(" statement interrupted by STOP")), all.constData());
        QVERIFY2(messages.contains(tag + QStringLiteral(" STOP requested")), all.constData());
        QVERIFY2(messages.filter(QStringLiteral("ERROR")).isEmpty(), all.constData());
        QCOMPARE(databaseErrors.count(), 0);
        if (!quit) {
            QCOMPARE(started.count(), 1);
            QCOMPARE(proc->exportError(), QString());
        }
    }
};

QTEST_MAIN(TestCReportExpStop)
#include "tst_creportexpstop.moc"
