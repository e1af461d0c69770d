/*
 * Builds small SQLite files in a temporary folder, points a DBCompare runner at pairs of them, and
 * checks the signals, log lines and report that each run leaves. run_data supplies the two
 * database names, the expected event list and the exit code for each row. run rebuilds every
 * fixture, records the runner's signals as event names, starts the process and waits for two
 * events. A zero exit code must leave a zip workbook and logged standard output. Any other code
 * must leave no report and a logged standard error line.
 */
#include "appstartup.h"
#include "core/messagecollector.h"
#include "dbcompare.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// The runner with the comparison program that the INTERNAL and TEST builds embed, on
// SQLite files made here: what the page sees of a run, and the report left behind.
class TestDBCompareProgramRun : public QObject
{
    Q_OBJECT

    QTemporaryDir m_files;

    // Writes an SQLite file with one table of unit rows "id|name|charge".
    static void makeDatabase(const QString &path, const QStringList &rows)
    {
        // Removing the old file first gives each call a fresh file, so CREATE TABLE does not fail
        // on a table left by an earlier row.
        QFile::remove(path);
        {
            // The named connection keeps the default one untouched, and the inner scope destroys
            // db and query before removeDatabase, which needs the connection to be out of use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE units (id INTEGER PRIMARY KEY, name TEXT, charge REAL)")));
            for (const QString &row : rows) {
                // Each row's fields are bound as text, in column order, to the three placeholders.
                const QStringList fields = row.split(QLatin1Char('|'));
                QVERIFY(query.prepare(QStringLiteral("INSERT INTO units VALUES (?, ?, ?)")));
                for (const QString &field : fields)
                    query.addBindValue(field);
                QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    }
    // An empty path stays empty rather than becoming a file URL, so the first-database row can
    // pass a truly empty db1.
    static QString url(const QString &path) { return path.isEmpty() ? path : QUrl::fromLocalFile(path).toString(); }

private Q_SLOTS:
    void initTestCase()
    {
        AppStartup::setIdentity();
        QVERIFY(m_files.isValid());
    }

    void run_data()
    {
        QTest::addColumn<QString>("db1");
        QTest::addColumn<QString>("db2");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("exitCode");
        // Every row expects exactly two events: started, then either finished or error 2.
        const QStringList ok{QStringLiteral("started"), QStringLiteral("finished")};
        const QStringList failed{QStringLiteral("started"), QStringLiteral("error 2")};
        QTest::newRow("equal databases") << "a.db" << "same.db" << ok << 0;
        QTest::newRow("a changed row") << "a.db" << "changed.db" << ok << 0;
        QTest::newRow("no first database: exit code 1") << "" << "a.db" << failed << 1;
        QTest::newRow("missing database") << "a.db" << "gone.db" << failed << 2;
        QTest::newRow("not a database") << "a.db" << "text.db" << failed << 3;
    }
    void run()
    {
        QFETCH(QString, db1);
        QFETCH(QString, db2);
        QFETCH(QStringList, events);
        QFETCH(int, exitCode);
        makeDatabase(m_files.filePath(QStringLiteral("a.db")), {QStringLiteral("1|R-134a unit|1.25"), QStringLiteral("2|R-1234yf unit|0.95")});
        makeDatabase(m_files.filePath(QStringLiteral("same.db")), {QStringLiteral("1|R-134a unit|1.25"), QStringLiteral("2|R-1234yf unit|0.95")});
        makeDatabase(m_files.filePath(QStringLiteral("changed.db")), {QStringLiteral("1|R-134a unit|1.30"), QStringLiteral("2|R-1234yf unit|0.95")});
        QFile text(m_files.filePath(QStringLiteral("text.db")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a database, just text\n");
        text.close();
        const QString report = m_files.filePath(QStringLiteral("report.xlsx"));
        QFile::remove(report);

        DBCompare runner;
        QVERIFY(runner.available());
        // Only db1 may be empty, and it then skips the folder prefix; db2 is always joined to the
        // folder, even for gone.db, which is never created.
        runner.setDb1Path(url(db1.isEmpty() ? db1 : m_files.filePath(db1)));
        runner.setDb2Path(url(m_files.filePath(db2)));
        runner.setOutPath(url(report));
        QStringList seen;
        connect(&runner, &DBCompare::processStarted, this, [&seen] { seen << QStringLiteral("started"); });
        connect(&runner, &DBCompare::processFinished, this, [&seen] { seen << QStringLiteral("finished"); });
        connect(&runner, &DBCompare::processError, this, [&seen](int error) { seen << QStringLiteral("error %1").arg(error); });

        MessageCollector log;
        runner.startProcess();
        // The wait allows up to 30000 ms for two events, and the short pause after it lets any
        // extra signal arrive so the exact comparison below would see it.
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 2, 30000);
        QTest::qWait(50);
        QCOMPARE(seen, events);
        const QString logText = log.messages().join(QLatin1Char('\n'));
        // The expected log line carries the row's exit code; for example, "not a database" must
        // log "exitCode: 3".
        QVERIFY2(logText.contains(QStringLiteral("[DBCOMPARE] (finished) process finished with exitCode: %1 and exitStatus: "
                                                 "QProcess::NormalExit").arg(exitCode)),
                 qPrintable(logText));
        if (exitCode == 0) {
            // A workbook: a zip archive holding the sheets.
            QFile workbook(report);
            QVERIFY(workbook.open(QIODevice::ReadOnly));
            // "PK" is the signature that opens a zip archive.
            QCOMPARE(workbook.read(2), QByteArray("PK"));
            QVERIFY(logText.contains(QStringLiteral("(processStdOut)")));
        } else {
            // The report was removed before the run, so any file here would have been written by
            // this failing run.
            QVERIFY(!QFile::exists(report));
            QVERIFY(logText.contains(QStringLiteral("(processStdErr) \"vyt-dbcompare:")));
        }
    }
};

QTEST_GUILESS_MAIN(TestDBCompareProgramRun)
#include "tst_dbcompareprogramrun.moc"
