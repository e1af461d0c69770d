/*
 * Tests the database set-up in GlobalUtility against a real SQLite file in the application data
 * folder. It checks that initializeEmptyDatabase runs the schema script once, records that in the
 * "firstinstall" setting, gives an older database the holder table and rolls back a failed run,
 * and that getDatabase gives each thread one named connection. init() deletes the database file,
 * its WAL and shared-memory files and the setting before every test, so each test starts as a
 * first install.
 */
#include "appstartup.h"
#include "globalutility.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <memory>

// The default connection's schema installation and the per-thread connections.
class TestDatabase : public QObject
{
    Q_OBJECT

    static QSqlDatabase openDefault()
    {
        // An earlier test may already have added the default connection; it is fetched without
        // opening and pointed at the current database file, while addDatabase with no name makes a
        // new default connection.
        QSqlDatabase db = QSqlDatabase::contains(QSqlDatabase::defaultConnection)
            ? QSqlDatabase::database(QSqlDatabase::defaultConnection, false)
            : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(GlobalUtility::databasePath());
        db.open();
        GlobalUtility::applyConnectionPragmas(db);
        return db;
    }
    // Returns -1 when the query fails or yields no row, a value that none of the counts or ids
    // checked here can take.
    static int scalar(QSqlDatabase db, const QString &sql)
    {
        QSqlQuery q(db);
        if (!q.exec(sql) || !q.next())
            return -1;
        return q.value(0).toInt();
    }
    // The four report tables of the schema script.
    static int tableCount(QSqlDatabase db)
    {
        return scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN "
                                         "('W358REPORTFILE','W358REPORT','W358REPORTRESULT','W358TESTSNAME')"));
    }
    static bool holderTablePresent(QSqlDatabase db)
    {
        return scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name = "
                                         "'W358REPORTHOLDER'")) == 1;
    }
    // A missing key reads as true, so a database with no recorded installation counts as a first
    // install.
    static bool firstInstall() { return QSettings().value(QStringLiteral("firstinstall"), true).toBool(); }
    static void freshDatabase()
    {
        {
            // The connection is closed, and this handle dropped with its block, before the files
            // are removed, so that SQLite holds none of them open.
            QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
            db.close();
        }
        QFile::remove(GlobalUtility::databasePath());
        QFile::remove(GlobalUtility::databasePath() + QStringLiteral("-wal"));
        QFile::remove(GlobalUtility::databasePath() + QStringLiteral("-shm"));
        // Removing the key makes firstInstall() true again for the next test.
        QSettings().remove(QStringLiteral("firstinstall"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        AppStartup::setIdentity();
        // setIdentity comes first because QSettings and the data location are named after the
        // application and organisation it sets.
        QVERIFY(GlobalUtility::setupAppDataLocation());
    }
    void init() { freshDatabase(); }

    void schemaInstalledOnce()
    {
        QSqlDatabase db = openDefault();
        QVERIFY(firstInstall());
        QVERIFY(GlobalUtility::initializeEmptyDatabase(db));
        QCOMPARE(tableCount(db), 4);
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM W358TESTSNAME")), 100);
        // Names are compared case-sensitively: '26a' is stored with id 62, while '26A' matches no
        // row.
        QCOMPARE(scalar(db, QStringLiteral("SELECT id FROM W358TESTSNAME WHERE name = '26a'")), 62);
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM W358TESTSNAME WHERE name = '26A'")), 0);
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' AND name IN "
                                           "('W358REPORT_machine_date_IDX','W358REPORT_reportfile_IDX',"
                                           "'W358REPORTRESULT_report_IDX')")),
                 3);
        QVERIFY(holderTablePresent(db));
        // A successful run records the installation in the setting.
        QVERIFY(!firstInstall());

        // A second start leaves the installed schema alone.
        QVERIFY(GlobalUtility::initializeEmptyDatabase(db));
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM W358TESTSNAME")), 100);
    }

    // A database made before the table of a report's further holders existed opens with its
    // reports as they were and gains the table, whose rows go with their file or report.
    void earlierDatabaseGainsHolderTable()
    {
        QSqlDatabase db = openDefault();
        QVERIFY(GlobalUtility::initializeEmptyDatabase(db));
        QSqlQuery query(db);
        // Without the holder table the database looks like one made before that table existed.
        QVERIFY(query.exec(QStringLiteral("DROP TABLE W358REPORTHOLDER")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO W358REPORTFILE (id, filepath, hash) VALUES (1, 'a.txt', 'h1'), "
                                          "(2, 'b.txt', 'h2')")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO W358REPORT (id, machine, date, \"result\", simserial, partnum, "
                                          "w358ver, operator, reportfile, serial) VALUES "
                                          "(1, 'M', '2024-06-04 08:00:00', 'POSITIVE', 417, 501234, '3.2.1', 'A', 1, 201), "
                                          "(2, 'M', '2024-06-04 09:00:00', 'POSITIVE', 417, 501234, '3.2.1', 'A', 2, 202)")));
        // The table is gone while the two reports, each on its own file, are in place.
        QVERIFY(!holderTablePresent(db));

        QVERIFY(GlobalUtility::initializeEmptyDatabase(db));
        QVERIFY(holderTablePresent(db));
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM W358REPORT")), 2);
        // Every stored file is to be read once more; the folder its key was made under is not known.
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM W358REPORTFILE WHERE readagain = 1 AND keyfolder IS NULL")),
                 2);
        // A later start, with the holder table in place, marks nothing again.
        QVERIFY(query.exec(QStringLiteral("UPDATE W358REPORTFILE SET readagain = 0")));
        QVERIFY(GlobalUtility::initializeEmptyDatabase(db));
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM W358REPORTFILE WHERE readagain = 1")), 0);
        QVERIFY(query.exec(QStringLiteral("INSERT INTO W358REPORTHOLDER (report, reportfile) VALUES (1, 2), (2, 1)")));
        // Report file 9 does not exist, so the foreign key refuses the row.
        QVERIFY(!query.exec(QStringLiteral("INSERT INTO W358REPORTHOLDER (report, reportfile) VALUES (1, 9)")));
        // Deleting report 2 removes its holder row (2, 1); deleting file 2 then removes (1, 2),
        // while report 1, which refers to file 1, stays.
        QVERIFY(query.exec(QStringLiteral("DELETE FROM W358REPORT WHERE id = 2")));
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM W358REPORTHOLDER")), 1);
        QVERIFY(query.exec(QStringLiteral("DELETE FROM W358REPORTFILE WHERE id = 2")));
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM W358REPORTHOLDER")), 0);
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM W358REPORT")), 1);
    }

    void scriptHasSixteenStatementsWithCrLf()
    {
        QFile script(QStringLiteral(":/create_tables.sql"));
        QVERIFY(script.open(QIODevice::ReadOnly));
        const QByteArray text = script.readAll();
        // Sixteen semicolons stand for sixteen statements; the second check holds only when every
        // newline is preceded by a carriage return.
        QCOMPARE(text.count(';'), 16);
        QCOMPARE(text.count("\r\n"), text.count('\n'));
    }

    void reinstalledAfterDatabaseDeleted()
    {
        QVERIFY(GlobalUtility::initializeEmptyDatabase(openDefault()));
        QVERIFY(!firstInstall());
        {
            QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
            db.close();
        }
        // The setting still says installed, yet the new file has no tables, so the next call must
        // look at the tables and not only at the setting.
        QVERIFY(QFile::remove(GlobalUtility::databasePath()));
        QSqlDatabase db = openDefault();
        QCOMPARE(tableCount(db), 0);
        QVERIFY(GlobalUtility::initializeEmptyDatabase(db));
        QCOMPARE(tableCount(db), 4);
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM W358TESTSNAME")), 100);
    }

    void failedRunLeavesNothingAndIsRetried()
    {
        QSqlDatabase db = openDefault();
        // A table in the way makes the script fail half way through.
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE W358REPORT (x INTEGER)"));
        QVERIFY(!GlobalUtility::initializeEmptyDatabase(db));
        QVERIFY(firstInstall());
        QCOMPARE(tableCount(db), 1); // only the obstacle: the earlier statements were rolled back

        // With the obstacle gone, the retry installs all four tables and records the installation.
        QSqlQuery(db).exec(QStringLiteral("DROP TABLE W358REPORT"));
        QVERIFY(GlobalUtility::initializeEmptyDatabase(db));
        QCOMPARE(tableCount(db), 4);
        QVERIFY(!firstInstall());
    }

    void closedConnectionFails()
    {
        QSqlDatabase db = openDefault();
        db.close();
        // A closed connection cannot run the script, and the setting is left as a first install.
        QVERIFY(!GlobalUtility::initializeEmptyDatabase(db));
        QVERIFY(firstInstall());
    }

    void threadConnection()
    {
        QVERIFY(GlobalUtility::initializeEmptyDatabase(openDefault()));
        QString first, second, expectedName;
        int foreignKeys = -1;
        QString journal;
        bool open = false;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            // The name expected from getDatabase is "thread_" followed by the thread object's
            // address in hexadecimal.
            expectedName = QStringLiteral("thread_") + QString::number(quintptr(QThread::currentThread()), 16);
            QSqlDatabase a = GlobalUtility::getDatabase();
            first = a.connectionName();
            // A second call on the same thread must return the same connection rather than add
            // another.
            QSqlDatabase b = GlobalUtility::getDatabase();
            second = b.connectionName();
            open = b.isOpen();
            foreignKeys = scalar(b, QStringLiteral("PRAGMA foreign_keys"));
            QSqlQuery q(b);
            q.exec(QStringLiteral("PRAGMA journal_mode"));
            q.next();
            journal = q.value(0).toString();
        }));
        thread->start();
        // The wait is bounded, so a thread that hangs fails the test instead of blocking it.
        QVERIFY(thread->wait(10000));
        QCOMPARE(first, expectedName);
        QCOMPARE(second, first);
        QVERIFY(open);
        QCOMPARE(foreignKeys, 1);
        QCOMPARE(journal, QStringLiteral("wal"));
        QVERIFY(QSqlDatabase::contains(first));

        // The connection goes with its thread object.
        thread.reset();
        QVERIFY(!QSqlDatabase::contains(first));
    }

    void newThreadObjectsAlwaysGetAWorkingConnection()
    {
        QVERIFY(GlobalUtility::initializeEmptyDatabase(openDefault()));
        // Thread objects made one after another often reuse the same address.
        for (int i = 0; i < 5; ++i) {
            bool ok = false;
            std::unique_ptr<QThread> thread(QThread::create([&] {
                // Each new thread object, even at a reused address, must get a connection that is
                // open and sees the 100 installed names.
                QSqlDatabase db = GlobalUtility::getDatabase();
                ok = db.isOpen() && scalar(db, QStringLiteral("SELECT count(*) FROM W358TESTSNAME")) == 100;
            }));
            thread->start();
            QVERIFY(thread->wait(10000));
            QVERIFY2(ok, qPrintable(QStringLiteral("thread %1").arg(i)));
        }
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
