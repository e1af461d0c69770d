/*
 * Runs CReportFileProc against the application's real SQLite database and reads back what it
 * leaves in W358REPORTFILE, W358REPORT, W358REPORTRESULT and the lookup tables. Most tests follow
 * one path: add a file row with addFileRow, write a variant of a fixture into the temporary folder
 * or use the fixture itself, run it through process(), then query the tables with scalar,
 * reportCount, resultCount or storedResults. All tests share the m_db connection opened in
 * initTestCase, which must run first, and the log collector installed there. cleanup deletes every
 * file row and expects the foreign-key cascades to remove the reports and results as well, so each
 * test starts from empty report tables.
 */
#include "creportfileproc.h"
#include "globalutility.h"
#include "pappcontext.h"
#include "reportlogcollector.h"
#include "reporttables.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

// The report writer on the real database of an isolated application-data folder: what a
// file leaves in the report tables, duplicates, updates of changed files, the one
// transaction per file, the lookup indexes and writers on several threads at once.
class TestCReportWriter : public QObject
{
    Q_OBJECT

private:
    // Collects the log lines that some tests search for exact messages;
    // ReportLogCollector::clear() is called right before the step whose lines are checked.
    std::unique_ptr<ReportLogCollector> m_log;
    // Holds the changed copies of fixtures written by writeFile; it lives for the whole test case,
    // so a later test overwrites a file of the same name.
    QTemporaryDir m_dir;
    // The connection from GlobalUtility::getDatabase used by the helpers and by most process
    // calls; connections() takes it again after closing a connection.
    QSqlDatabase m_db;

    // Fixtures live under the reports folder of the build's test-data directory.
    static QString fixturePath(const QString &name) { return QStringLiteral(PELKO_TEST_DATA_DIR "/reports/") + name; }
    // Reads the fixture as Latin-1, the same encoding writeFile uses, so replaced text round-trips
    // byte for byte; a missing fixture gives an empty string rather than a failure here.
    static QString fixtureText(const QString &name)
    {
        QFile file(fixturePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

    // Writes text into a file of the temporary folder and returns its path.
    QString writeFile(const QString &name, const QString &text)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // toLatin1 gives one byte per character, so the written byte count must equal text.size();
        // qFatal stops the whole run because later checks would be meaningless without the file.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toLatin1()) != text.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Inserts a file row with only its path, leaving the hash unset, and returns the new id that
    // process() then passes as the report's file.
    int addFileRow(const QString &key)
    {
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("INSERT INTO W358REPORTFILE (filepath) VALUES (:filepath)"));
        query.bindValue(QStringLiteral(":filepath"), key);
        if (!query.exec())
            qFatal("cannot add file row: %s", qPrintable(query.lastError().text()));
        return query.lastInsertId().toInt();
    }

    // Builds a fresh processor for each call and takes the connection by value, so pool threads
    // can pass their own connection; an empty step selects the one-argument processFile, otherwise
    // the caller's step is handed over.
    static bool process(QSqlDatabase db, const QString &path, int fileId, bool update,
                        const CReportFileProc::TransactionStep &step = {})
    {
        CReportFileProc proc;
        proc.setPath(path);
        proc.setDatabase(db);
        proc.setUpdate(update);
        const bool ok = step ? proc.processFile(fileId, step) : proc.processFile(fileId);
        // With PELKO_TEST_VERBOSE set, a failing file prints every collected log line to stderr to
        // show why it failed.
        if (!ok && qEnvironmentVariableIsSet("PELKO_TEST_VERBOSE")) {
            for (const QString &line : ReportLogCollector::messages())
                fprintf(stderr, "%s\n", qPrintable(line));
        }
        return ok;
    }
    bool process(const QString &path, int fileId, bool update, const CReportFileProc::TransactionStep &step = {})
    {
        return process(m_db, path, fileId, update, step);
    }

    // Returns an invalid QVariant when the query fails or yields no row, so callers see 0 from
    // toInt and an empty string from toString.
    static QVariant scalar(QSqlDatabase db, const QString &sql)
    {
        QSqlQuery query(db);
        if (!query.exec(sql) || !query.next())
            return QVariant();
        return query.value(0);
    }
    QVariant scalar(const QString &sql) { return scalar(m_db, sql); }
    int reportCount(int fileId)
    {
        // Counts the reports stored under one file id; an id with no rows, such as 0, gives 0.
        return scalar(QStringLiteral("SELECT COUNT(*) FROM W358REPORT WHERE reportfile = %1").arg(fileId)).toInt();
    }
    int resultCount(int fileId)
    {
        // Results carry no file id, so they are counted through the report they belong to.
        return scalar(QStringLiteral("SELECT COUNT(*) FROM W358REPORTRESULT r JOIN W358REPORT p ON p.id = r.report "
                                     "WHERE p.reportfile = %1")
                          .arg(fileId))
            .toInt();
    }
    // name -> result of every result row of the file's report with the given serial number.
    QHash<QString, QString> storedResults(int fileId, const QString &serial)
    {
        QSqlQuery query(m_db);
        // Joins each result to its report, to filter by file and serial, and to the test
        // catalogue, to key the hash by the test's name.
        query.prepare(QStringLiteral("SELECT t.name, r.\"result\" FROM W358REPORTRESULT r JOIN W358REPORT p ON p.id = r.report "
                                     "JOIN W358TESTSNAME t ON t.id = r.test WHERE p.reportfile = :file AND p.serial = :serial"));
        query.bindValue(QStringLiteral(":file"), fileId);
        query.bindValue(QStringLiteral(":serial"), serial);
        // A hash keyed by test name, so comparing with an expected hash checks both the set of
        // tests and each one's result text.
        QHash<QString, QString> results;
        if (query.exec())
            while (query.next())
                results.insert(query.value(0).toString(), query.value(1).toString());
        return results;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(PAppContext::instance());
        m_log = std::make_unique<ReportLogCollector>(); // after the context's own message handler
        m_db = GlobalUtility::getDatabase();
        QVERIFY(m_db.isOpen());
        QCOMPARE(scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM W358TESTSNAME")).toInt(), 100);
    }

    // Deleting the file rows alone must empty W358REPORTRESULT: file to reports to results
    // cascades, checked after every test.
    void cleanup()
    {
        QSqlQuery query(m_db);
        QVERIFY(query.exec(QStringLiteral("DELETE FROM W358REPORTFILE")));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM W358REPORTRESULT")).toInt(), 0);
    }

    // The example fixture holds one report; the test checks the summary log line, every stored
    // column and the six results.
    void exampleStored()
    {
        const int fileId = addFileRow(QStringLiteral("example.txt"));
        ReportLogCollector::clear();
        QVERIFY(process(fixturePath(QStringLiteral("example.txt")), fileId, false));
        QVERIFY(ReportLogCollector::messages().contains(
            QStringLiteral("[CReportFileProc] (processFile) Processed 1 REPORTS of \"%1\"").arg(fixturePath("example.txt"))));

        QSqlQuery row(m_db);
        // typeof shows the storage class: the simulator serial 00417 and the serial are expected
        // as integers, not text.
        QVERIFY(row.exec(QStringLiteral("SELECT machine, date, \"result\", simserial, typeof(simserial), partnum, w358ver, "
                                        "operator, reportfile, serial, typeof(serial) FROM W358REPORT")));
        QVERIFY(row.next());
        // The report's date 3/7/2024 1:05:09 PM is expected stored as 2024-03-07 13:05:09, and
        // values are compared as strings so an integer 417 matches "417".
        const QVariantList expected{"W358-LINE-2", "2024-03-07 13:05:09", "POSITIVE", 417, "integer", 501234, "3.2.1",
                                    "Anna Rossi", fileId, 2403000123LL, "integer"};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(row.value(i).toString(), expected.at(i).toString());
        QVERIFY(!row.next());

        const QHash<QString, QString> results{{"TOLF filter is present (cod. KRT VB 627)", "OK"},
                                              {"LED board is working (LQ-7250)", "OK"},
                                              {"display is turned ON and touch is responsive", "NOT OK"},
                                              {"1", "PASS"},
                                              {"26a", "PASS 7.2 bar"},
                                              {"41D", "FAIL"}};
        QCOMPARE(storedResults(fileId, QStringLiteral("2403000123")), results);
    }

    // Each row replaces the serial and states how it is expected to be stored: 00123 becomes the
    // integer 123, A123 stays text, 1.5 becomes real and an empty serial stays empty text.
    void storedNumbers_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("stored");
        QTest::newRow("leading zeros") << "00123" << "integer" << "123";
        QTest::newRow("letters") << "A123" << "text" << "A123";
        QTest::newRow("decimal") << "1.5" << "real" << "1.5";
        QTest::newRow("empty") << "" << "text" << "";
    }
    // The same file is processed first as new and then as changed; one report with six results
    // after the second pass shows the update matched the stored row despite the conversion.
    void storedNumbers()
    {
        QFETCH(QString, serial);
        QFETCH(QString, type);
        QFETCH(QString, stored);
        QString text = fixtureText(QStringLiteral("example.txt"));
        text.replace(QStringLiteral("Serial number: 2403000123"), QStringLiteral("Serial number: ") + serial);
        const QString path = writeFile(QStringLiteral("numbers.txt"), text);
        const int fileId = addFileRow(QStringLiteral("numbers.txt"));
        QVERIFY(process(path, fileId, false));
        QCOMPARE(scalar(QStringLiteral("SELECT typeof(serial) FROM W358REPORT")).toString(), type);
        QCOMPARE(scalar(QStringLiteral("SELECT serial FROM W358REPORT")).toString(), stored);
        // A changed file with the same text finds the stored report by the converted value.
        QVERIFY(process(path, fileId, true));
        QCOMPARE(reportCount(fileId), 1);
        QCOMPARE(resultCount(fileId), 6);
    }

    // Values that are empty in the report are stored as empty text, not as NULL.
    void emptyValuesStoredAsText()
    {
        // The operator line is removed, the date replaced, the simulator serial blanked and the
        // LED board check left without a result.
        QString text = fixtureText(QStringLiteral("example.txt"));
        text.replace(QStringLiteral("Name of operator: Anna Rossi\r\n"), QString());
        text.replace(QStringLiteral("3/7/2024 1:05:09 PM"), QStringLiteral("3/10/2024 2:30:00 AM"));
        text.replace(QStringLiteral("Simulator serial number: 00417"), QStringLiteral("Simulator serial number:"));
        text.replace(QStringLiteral("(LQ-7250): OK"), QStringLiteral("(LQ-7250):"));
        const int fileId = addFileRow(QStringLiteral("empty-values.txt"));
        QVERIFY(process(writeFile(QStringLiteral("empty-values.txt"), text), fileId, false));
        // Concatenating with NULL would give NULL and any non-empty value would lengthen the
        // string, so exactly "texttexttext" means all three values are empty text; the replaced
        // date is expected to be stored empty too.
        QCOMPARE(scalar(QStringLiteral("SELECT typeof(operator) || typeof(date) || typeof(simserial) || operator || date "
                                       "|| simserial FROM W358REPORT"))
                     .toString(),
                 QStringLiteral("texttexttext"));
        // Test id 11 is the LED board check, per getTestReferenceID_data, so its blanked result is
        // expected as empty text.
        QCOMPARE(scalar(QStringLiteral("SELECT typeof(\"result\") FROM W358REPORTRESULT WHERE test = 11")).toString(),
                 QStringLiteral("text"));
    }

    // Each row lists file texts, one file per entry, and the number of reports expected after all
    // of them are processed.
    void duplicates_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("reports");
        const QString example = fixtureText(QStringLiteral("example.txt"));
        QString otherSerial = example;
        // A serial of 999 keeps machine and date, so the test expects it treated as a duplicate of
        // the example's report.
        otherSerial.replace(QStringLiteral("Serial number: 2403000123"), QStringLiteral("Serial number: 999"));
        QString badDate = example;
        // "yesterday" is an unreadable date; badDate2 pairs it with a second unit.
        badDate.replace(QStringLiteral("3/7/2024 1:05:09 PM"), QStringLiteral("yesterday"));
        QString badDate2 = badDate;
        badDate2.replace(QStringLiteral("Serial number: 2403000123"), QStringLiteral("Serial number: 999"));
        // The same text in two files is expected to leave one report.
        QTest::newRow("same report in two files") << QStringList{example, example} << 1;
        QTest::newRow("same machine and date, other unit") << QStringList{example, otherSerial} << 1;
        // An empty date is no date: undated reports are the same only for the same unit.
        QTest::newRow("two unreadable dates in one file, two units") << QStringList{badDate + badDate2} << 2;
        QTest::newRow("two unreadable dates in one file, one unit") << QStringList{badDate + badDate} << 1;
        QTest::newRow("unreadable date, then the unit's dated run") << QStringList{badDate, example} << 2;
        // Changing only the machine is expected to give two reports, so the machine is part of the
        // duplicate key.
        QTest::newRow("other machine") << QStringList{example, QString(example).replace("W358-LINE-2", "W358-LINE-9")} << 2;
    }
    void duplicates()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, reports);
        // Files are processed in list order with update off, so dup0.txt always runs first.
        for (int i = 0; i < texts.size(); ++i) {
            const QString name = QStringLiteral("dup%1.txt").arg(i);
            QVERIFY(process(writeFile(name, texts.at(i)), addFileRow(name), false));
        }
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM W358REPORT")).toInt(), reports);
        // Every kept report brings the example's six results.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM W358REPORTRESULT")).toInt(), reports * 6);
        // The first copy is the one kept.
        QCOMPARE(scalar(QStringLiteral("SELECT MIN(f.filepath) FROM W358REPORT r JOIN W358REPORTFILE f ON f.id = r.reportfile"))
                     .toString(),
                 QStringLiteral("dup0.txt"));
    }

    void unknownTestNameFailsTheFile()
    {
        // The fixture names test 26A in upper case, which the catalogue lookup rejects while 26a
        // is found.
        const QString path = fixturePath(QStringLiteral("unknown_test_26A.txt"));
        const int fileId = addFileRow(QStringLiteral("unknown.txt"));
        QSignalSpy errors(PAppContext::instance(), &PAppContext::databaseError);
        ReportLogCollector::clear();
        QVERIFY(!process(path, fileId, false));
        // The lookup's line carries the blank error text; the writer then names the test.
        const QStringList log = ReportLogCollector::messages();
        // The lookup line must appear with the file's path, and the writer's line naming 26A must
        // follow it directly.
        const int lookup = log.indexOf(QStringLiteral("[CReportFileProc] (getTestReferenceID) ERROR: \" \" \"%1\"").arg(path));
        QVERIFY(lookup >= 0);
        QCOMPARE(log.value(lookup + 1),
                 QStringLiteral("[CReportFileProc] (insertResultsToDb) ERROR: cannot find a test with name \"26A\" \"%1\"").arg(path));
        // The context's databaseError signal is expected exactly once, carrying the same blank
        // text as the log line.
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().toString(), QStringLiteral(" "));
        QVERIFY(ReportLogCollector::countContaining(QStringLiteral("Processed")) == 0);
        // Nothing of the file stays: its first, valid report went with the transaction.
        QCOMPARE(reportCount(fileId), 0);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM W358REPORTRESULT")).toInt(), 0);
    }

    // The file is first stored from example.txt, then rewritten as example_changed.txt followed by
    // the failing report and processed as changed.
    void failingChangedFileKeepsStoredReports()
    {
        const int fileId = addFileRow(QStringLiteral("changed.txt"));
        QVERIFY(process(fixturePath(QStringLiteral("example.txt")), fileId, false));
        const QHash<QString, QString> before = storedResults(fileId, QStringLiteral("2403000123"));
        const QString changed = fixtureText(QStringLiteral("example_changed.txt")) + fixtureText("unknown_test_26A.txt");
        QVERIFY(!process(writeFile(QStringLiteral("changed.txt"), changed), fileId, true));
        // After the failure the earlier report, its results and its operator Anna Rossi must be
        // untouched, although example_changed.txt carries another operator.
        QCOMPARE(reportCount(fileId), 1);
        QCOMPARE(storedResults(fileId, QStringLiteral("2403000123")), before);
        QCOMPARE(scalar(QStringLiteral("SELECT operator FROM W358REPORT")).toString(), QStringLiteral("Anna Rossi"));
    }

    // A changed file that fails part way leaves every row as it was: the report it would
    // have removed, the corrected one it would have stored new and the one stored before the
    // failing report all go with the rollback.
    void failingUpdateLeavesTheFileAsBefore()
    {
        // One line per report with eleven fields joined by '|', including its result count, so any
        // change to a report or its results alters the list.
        const auto dump = [this] {
            QSqlQuery query(m_db);
            QStringList rows;
            if (query.exec(QStringLiteral("SELECT r.id, machine, date, serial, partnum, simserial, \"result\", operator, "
                                          "w358ver, reportfile, (SELECT COUNT(*) FROM W358REPORTRESULT WHERE report = r.id) "
                                          "FROM W358REPORT r ORDER BY r.id")))
                while (query.next()) {
                    QStringList values;
                    for (int i = 0; i < 11; ++i)
                        values << query.value(i).toString();
                    rows << values.join(QLatin1Char('|'));
                }
            return rows;
        };
        const int fileId = addFileRow(QStringLiteral("failing.txt"));
        // example_appended.txt stores two reports, checked by the size of the dump.
        QVERIFY(process(fixturePath(QStringLiteral("example_appended.txt")), fileId, false));
        const QStringList before = dump();
        QCOMPARE(before.size(), 2);
        const int total = scalar(QStringLiteral("SELECT COUNT(*) FROM W358REPORTRESULT")).toInt();

        // The first report dropped, the second's serial corrected, then a valid report and
        // one that names a test missing from the catalogue.
        const QString appended = fixtureText(QStringLiteral("example_appended.txt"));
        // indexOf finds the first "RESULT\r\n" and the 8 characters of that marker are skipped, so
        // the text starts after it and the first report is dropped.
        QString second = appended.mid(appended.indexOf(QStringLiteral("RESULT\r\n")) + 8);
        // With its serial changed the second report no longer matches its stored row.
        second.replace(QStringLiteral("2403000124"), QStringLiteral("2403000125"));
        const QString changed = second + fixtureText(QStringLiteral("unknown_test_26A.txt"));
        ReportLogCollector::clear();
        QVERIFY(!process(writeFile(QStringLiteral("failing.txt"), changed), fileId, true));
        // Two such lines are expected, matching the two stored reports that the new text does not
        // keep unchanged.
        QVERIFY(ReportLogCollector::countContaining(QStringLiteral("held by no other file")) == 2);
        QCOMPARE(dump(), before);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM W358REPORTRESULT")).toInt(), total);
    }

    // The caller's step runs inside the file's one transaction: another connection sees
    // nothing of the file until the commit, and a failing step takes every report back.
    void stepSharesTheTransaction_data()
    {
        // Each row gives the file, what the step returns, and how many reports another connection
        // may see once processFile is done.
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("stepResult");
        QTest::addColumn<int>("reports");
        QTest::newRow("step succeeds") << "example_appended.txt" << true << 2;
        QTest::newRow("step fails") << "example_appended.txt" << false << 0;
        QTest::newRow("file without reports") << "empty.txt" << true << 0;
    }
    void stepSharesTheTransaction()
    {
        QFETCH(QString, file);
        QFETCH(bool, stepResult);
        QFETCH(int, reports);
        const int fileId = addFileRow(file);
        const QString observerName = QStringLiteral("observer");
        {
            // A second connection to the same database file, opened inside its own scope so the
            // handle is gone before removeDatabase.
            QSqlDatabase observer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), observerName);
            observer.setDatabaseName(GlobalUtility::databasePath());
            QVERIFY(observer.open());
            int calls = 0;
            int seenInside = -1;
            int seenOutside = -1;
            // The step updates the file's hash and records what m_db sees, which is the
            // processor's connection and so sees its uncommitted rows, against what the observer
            // sees.
            const auto step = [&](QSqlDatabase &db) {
                ++calls;
                QSqlQuery query(db);
                query.prepare(QStringLiteral("UPDATE W358REPORTFILE SET hash = 'abc' WHERE id = :id"));
                query.bindValue(QStringLiteral(":id"), fileId);
                seenInside = reportCount(fileId);
                seenOutside = scalar(observer, QStringLiteral("SELECT COUNT(*) FROM W358REPORT")).toInt();
                // A step that returns false makes processFile return false and takes back both the
                // reports and the hash update.
                return query.exec() && stepResult;
            };
            QCOMPARE(process(fixturePath(file), fileId, false, step), stepResult);
            QCOMPARE(calls, 1);
            // Inside the transaction the two reports of example_appended.txt are visible; an empty
            // file still calls the step once, with no reports.
            QCOMPARE(seenInside, file == QLatin1String("empty.txt") ? 0 : 2);
            QCOMPARE(seenOutside, 0);
            QCOMPARE(scalar(observer, QStringLiteral("SELECT COUNT(*) FROM W358REPORT")).toInt(), reports);
            // An unset hash reads as an empty string through scalar, which is what remains after a
            // rollback.
            QCOMPARE(scalar(observer, QStringLiteral("SELECT hash FROM W358REPORTFILE")).toString(),
                     stepResult ? QStringLiteral("abc") : QString());
            observer.close();
        }
        // Removing the connection name only after the scope has closed avoids removing a
        // connection still in use.
        QSqlDatabase::removeDatabase(observerName);
    }

    // A file's row made by the id step right after BEGIN lands with the file's reports and
    // the closing step, or goes with the rollback when a report, the id step or the
    // closing step fails.
    void fileIdStepSharesTheTransaction_data()
    {
        // Each row gives the file, whether the id step inserts a row, what the closing step
        // returns, and processFile's expected result.
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("insertRow");
        QTest::addColumn<bool>("stepResult");
        QTest::addColumn<bool>("ok");
        QTest::newRow("row and reports") << "example_appended.txt" << true << true << true;
        QTest::newRow("file without reports") << "empty.txt" << true << true << true;
        QTest::newRow("failing report") << "unknown_test_26A.txt" << true << true << false;
        QTest::newRow("failing closing step") << "example.txt" << true << false << false;
        QTest::newRow("no id") << "example.txt" << false << true << false;
    }
    void fileIdStepSharesTheTransaction()
    {
        QFETCH(QString, file);
        QFETCH(bool, insertRow);
        QFETCH(bool, stepResult);
        QFETCH(bool, ok);
        int calls = 0;
        int rowsInside = -1;
        // Returns the new file id, or -1 when it inserts nothing or the insert fails; -1 is
        // expected to fail the whole file.
        const auto fileIdStep = [&](QSqlDatabase &db) {
            ++calls;
            // It runs first: no report and no file row yet.
            rowsInside = scalar(db, QStringLiteral("SELECT COUNT(*) FROM W358REPORT")).toInt()
                + scalar(db, QStringLiteral("SELECT COUNT(*) FROM W358REPORTFILE")).toInt();
            if (!insertRow)
                return -1;
            QSqlQuery query(db);
            query.prepare(QStringLiteral("INSERT INTO W358REPORTFILE (filepath) VALUES (:filepath)"));
            query.bindValue(QStringLiteral(":filepath"), file);
            return query.exec() ? query.lastInsertId().toInt() : -1;
        };
        CReportFileProc proc;
        proc.setPath(fixturePath(file));
        proc.setDatabase(m_db);
        proc.setUpdate(false);
        // This overload takes no file id: the id step supplies it inside the transaction and the
        // second lambda is the closing step.
        QCOMPARE(proc.processFile(fileIdStep, [&](QSqlDatabase &) { return stepResult; }), ok);
        QCOMPARE(calls, 1);
        QCOMPARE(rowsInside, 0);
        // A file row survives only when everything succeeds; otherwise the rollback removes the
        // row the id step made.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM W358REPORTFILE")).toInt(), ok ? 1 : 0);
        // With no row, scalar gives an invalid value and fileId becomes 0, for which reportCount
        // is 0.
        const int fileId = scalar(QStringLiteral("SELECT id FROM W358REPORTFILE")).toInt();
        const int reports = file == QLatin1String("example_appended.txt") ? 2 : 0;
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM W358REPORT")).toInt(), ok ? reports : 0);
        QCOMPARE(reportCount(fileId), ok ? reports : 0);
        // The two reports of example_appended.txt carry six and five results, eleven in all.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM W358REPORTRESULT")).toInt(), ok && reports ? 11 : 0);
    }

    // The changed fixture is processed twice to show that a repeated update neither adds a report
    // nor changes the result count.
    void updateReplacesResults()
    {
        const int fileId = addFileRow(QStringLiteral("update.txt"));
        QVERIFY(process(fixturePath(QStringLiteral("example.txt")), fileId, false));
        const int results = resultCount(fileId);
        for (int run = 0; run < 2; ++run) {
            QVERIFY(process(fixturePath(QStringLiteral("example_changed.txt")), fileId, true));
            QCOMPARE(reportCount(fileId), 1);
            QCOMPARE(resultCount(fileId), results);
        }
        QSqlQuery row(m_db);
        QVERIFY(row.exec(QStringLiteral("SELECT \"result\", operator, w358ver FROM W358REPORT")) && row.next());
        // The changed fixture's result, operator and version replace the stored values, and 41D
        // changes from FAIL to PASS.
        QCOMPARE(row.value(0).toString(), QStringLiteral("NEGATIVE"));
        QCOMPARE(row.value(1).toString(), QStringLiteral("Marco Bianchi"));
        QCOMPARE(row.value(2).toString(), QStringLiteral("3.2.2"));
        QCOMPARE(storedResults(fileId, QStringLiteral("2403000123")).value(QStringLiteral("41D")), QStringLiteral("PASS"));
    }

    // A run appended to a changed file is stored as a new report; the file does not fail.
    void updateInsertsAppendedReport()
    {
        // The file is stored from example.txt, then processed as changed with
        // example_appended.txt, which keeps that report and adds a second.
        const int fileId = addFileRow(QStringLiteral("appended.txt"));
        QVERIFY(process(fixturePath(QStringLiteral("example.txt")), fileId, false));
        const int firstId = scalar(QStringLiteral("SELECT id FROM W358REPORT")).toInt();
        QVERIFY(process(fixturePath(QStringLiteral("example_appended.txt")), fileId, true));
        QCOMPARE(reportCount(fileId), 2);
        // The kept report keeps its id, so it was updated in place rather than deleted and
        // inserted again.
        QCOMPARE(scalar(QStringLiteral("SELECT id FROM W358REPORT WHERE serial = 2403000123")).toInt(), firstId);
        QCOMPARE(storedResults(fileId, QStringLiteral("2403000123")).size(), 6);
        QCOMPARE(storedResults(fileId, QStringLiteral("2403000124")).size(), 5);
        // Processing the same changed file again adds nothing.
        QVERIFY(process(fixturePath(QStringLiteral("example_appended.txt")), fileId, true));
        QCOMPARE(reportCount(fileId), 2);
        QCOMPARE(resultCount(fileId), 11);
        // An appended report that another file holds already is not stored twice.
        const int otherId = addFileRow(QStringLiteral("other.txt"));
        // other.txt, processed as changed, holds the example's report already stored under
        // appended.txt and is expected to store nothing itself.
        QVERIFY(process(fixturePath(QStringLiteral("example.txt")), otherId, true));
        QCOMPARE(reportCount(otherId), 0);
    }

    // Lookups match the whole name exactly and by case: 26a is found as 62 while 26A, a doubled
    // inner blank, a quoted injection-like string and an empty name all give -1.
    void getTestReferenceID_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id");
        QTest::newRow("visual check") << "TOLF filter is present (cod. KRT VB 627)" << 1;
        QTest::newRow("check with dash") << "LED board is working (LQ-7250)" << 11;
        QTest::newRow("lower-case phase") << "26a" << 62;
        QTest::newRow("upper-case phase") << "26A" << -1;
        QTest::newRow("phase") << "41D" << 36;
        QTest::newRow("last id") << "20" << 100;
        QTest::newRow("inner blanks differ") << "LED board is  working (LQ-7250)" << -1;
        QTest::newRow("quote") << "26a' OR '1'='1" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void getTestReferenceID()
    {
        QFETCH(QString, name);
        QFETCH(int, id);
        CReportFileProc proc;
        proc.setDatabase(m_db);
        QCOMPARE(proc.getTestReferenceID(name), id);
    }

    // Empty results: the report row alone. Called the way a caller of its own must.
    void insertWithoutResults()
    {
        // Calls insertResultsToDb directly with no results and an empty date and operator.
        const int fileId = addFileRow(QStringLiteral("bare.txt"));
        CReportFileProc proc;
        proc.setDatabase(m_db);
        const CReportFileProc::ReportFields fields{{"MACHINE", "M"},  {"DATE", ""},    {"RESULT", "POSITIVE"},
                                                   {"SIMSERIAL", "1"}, {"SERIAL", "2"}, {"PARTNUM", "3"},
                                                   {"OPERATOR", ""},   {"W358VER", "v"}};
        // reportWriteMutex is held around direct writer calls, as the comment above requires of
        // such callers.
        QMutexLocker lock(&reportWriteMutex);
        QVERIFY(proc.insertResultsToDb(fileId, fields, {}));
        // The second call with the same fields succeeds but adds no second report.
        QVERIFY(proc.insertResultsToDb(fileId, fields, {}));
        lock.unlock();
        QCOMPARE(reportCount(fileId), 1);
        QCOMPARE(resultCount(fileId), 0);
    }

    // The results are written several rows per statement: counts around the statement's
    // size keep every row with its own test and result, on insert and on update.
    void resultsOfAnyCount_data()
    {
        // The row counts sit around 64, and 100 covers the whole catalogue.
        QTest::addColumn<int>("count");
        for (int count : {1, 63, 64, 65, 100})
            QTest::addRow("%d results", count) << count;
    }
    void resultsOfAnyCount()
    {
        QFETCH(int, count);
        CReportFileProc::TestResults tests;
        QSqlQuery names(m_db);
        // Test names are taken from the highest id down, and each result text holds its position
        // and name, so a result stored under the wrong test would not compare equal.
        QVERIFY(names.exec(QStringLiteral("SELECT name FROM W358TESTSNAME ORDER BY id DESC")));
        while (tests.size() < count && names.next())
            tests.insert(names.value(0).toString(), QStringLiteral("R%1 %2").arg(tests.size()).arg(names.value(0).toString()));
        QCOMPARE(tests.size(), count);
        const CReportFileProc::ReportFields fields{{"MACHINE", "M"},   {"DATE", "2024-01-02 03:04:05"},
                                                   {"RESULT", "POSITIVE"}, {"SIMSERIAL", "1"},
                                                   {"SERIAL", "77"},       {"PARTNUM", "3"},
                                                   {"OPERATOR", "op"},     {"W358VER", "v"}};
        const int fileId = addFileRow(QStringLiteral("many.txt"));
        CReportFileProc proc;
        proc.setDatabase(m_db);
        QMutexLocker lock(&reportWriteMutex);
        QVERIFY(proc.insertResultsToDb(fileId, fields, tests));
        lock.unlock();
        QCOMPARE(storedResults(fileId, QStringLiteral("77")), tests);

        // Every result gets a new prefix so the update must rewrite all rows, not just some.
        for (auto it = tests.begin(); it != tests.end(); ++it)
            it.value().prepend(QStringLiteral("new "));
        // The mutex is taken again only for the writer call, as for the insert.
        lock.relock();
        QVERIFY(proc.updateResultsToDb(fileId, fields, tests));
        lock.unlock();
        QCOMPARE(reportCount(fileId), 1);
        QCOMPARE(storedResults(fileId, QStringLiteral("77")), tests);
    }

    // A closed connection is opened with the usual set-up (foreign keys on, so the file
    // row's cascade still works); one that cannot open fails with the error line and signal.
    void connections()
    {
        // A closed connection is handed to process, which is expected to reopen it.
        const int fileId = addFileRow(QStringLiteral("conn.txt"));
        QSqlDatabase closed = GlobalUtility::getDatabase();
        closed.close();
        QVERIFY(process(closed, fixturePath(QStringLiteral("example.txt")), fileId, false));
        QVERIFY(closed.isOpen());
        // Foreign keys must be on again after the reopen, otherwise deleting the file row would
        // leave its reports.
        QCOMPARE(scalar(closed, QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
        QSqlQuery remove(closed);
        QVERIFY(remove.exec(QStringLiteral("DELETE FROM W358REPORTFILE WHERE id = %1").arg(fileId)));
        QCOMPARE(scalar(closed, QStringLiteral("SELECT COUNT(*) FROM W358REPORT")).toInt(), 0);
        // m_db is taken again from GlobalUtility so later tests use the connection as it now
        // stands.
        m_db = GlobalUtility::getDatabase();

        const QString name = QStringLiteral("unopenable");
        {
            QSqlDatabase bad = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            // The folder does not exist, so opening this database must fail; the file id 1 is
            // never expected to be used.
            bad.setDatabaseName(m_dir.filePath(QStringLiteral("missing/folder/tooldb.db")));
            QSignalSpy errors(PAppContext::instance(), &PAppContext::databaseError);
            ReportLogCollector::clear();
            QVERIFY(!process(bad, fixturePath(QStringLiteral("example.txt")), 1, false));
            QCOMPARE(errors.count(), 1);
            QCOMPARE(ReportLogCollector::countContaining(QStringLiteral("[CReportFileProc] (processFile) ERROR:")), 1);
        }
        QSqlDatabase::removeDatabase(name);
    }

    // The duplicate check, the update's find, the results' delete and the lookups behind
    // the cascades of a file or report delete all search an index instead of a table scan.
    void indexesServeLookups_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("index");
        QTest::newRow("duplicate check") << "SELECT COUNT(1) FROM \"W358REPORT\" WHERE machine = :machine AND date = :date"
                                         << "W358REPORT_machine_date_IDX";
        QTest::newRow("find") << "SELECT id FROM \"W358REPORT\" WHERE date = :date AND reportfile = :reportfile AND "
                                 "machine = :machine AND partnum = :partnum AND simserial = :simserial AND serial = :serial"
                              << "W358REPORT_";
        QTest::newRow("update") << "UPDATE \"W358REPORT\" SET \"result\" = :result, operator = :operator, w358ver = :w358ver "
                                   "WHERE date = :date AND reportfile = :reportfile AND machine = :machine AND "
                                   "partnum = :partnum AND serial = :serial AND :simserial = simserial"
                                << "W358REPORT_";
        QTest::newRow("results of a report") << "DELETE FROM \"W358REPORTRESULT\" WHERE report = :report"
                                             << "W358REPORTRESULT_report_IDX";
        QTest::newRow("cascade of a file") << "SELECT id FROM \"W358REPORT\" WHERE reportfile = :id"
                                           << "W358REPORT_reportfile_IDX";
        QTest::newRow("duplicate check without a date")
            << "SELECT id, reportfile, 1 FROM \"W358REPORT\" WHERE machine = :machine AND date = :date AND "
               "partnum = :partnum AND serial = :serial AND simserial = :simserial LIMIT 1"
            << "W358REPORT_machine_date_IDX";
        QTest::newRow("find among the reports a file holds")
            << "SELECT id FROM \"W358REPORT\" WHERE date = :date AND machine = :machine AND partnum = :partnum AND "
               "simserial = :simserial AND serial = :serial AND (reportfile = :reportfile OR id IN (SELECT report FROM "
               "\"W358REPORTHOLDER\" WHERE reportfile = :holder))"
            << "W358REPORT_machine_date_IDX";
        QTest::newRow("copies a file holds") << "SELECT report FROM \"W358REPORTHOLDER\" WHERE reportfile = :reportfile"
                                             << "W358REPORTHOLDER_reportfile_IDX";
        QTest::newRow("files of one content") << "SELECT id, filepath FROM \"W358REPORTFILE\" WHERE hash = :hash"
                                              << "W358REPORTFILE_hash_IDX";
    }
    void indexesServeLookups()
    {
        QFETCH(QString, sql);
        QFETCH(QString, index);
        QSqlQuery plan(m_db);
        // Parameters stay unbound; SQLite plans the statement without their values.
        QVERIFY(plan.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql));
        QVERIFY2(plan.exec(), qPrintable(plan.lastError().text()));
        QStringList details;
        while (plan.next())
            details << plan.value(3).toString();
        const QString text = details.join(QLatin1Char('\n'));
        QVERIFY2(text.contains(QStringLiteral("USING INDEX ") + index) || text.contains(QStringLiteral("USING COVERING INDEX ") + index),
                 qPrintable(text));
        // No step of the plan may be a full scan, not even one that runs alongside an index
        // search.
        QVERIFY2(!text.contains(QStringLiteral("SCAN")), qPrintable(text));
    }

    // Files written from eight pool threads at once, each with its own connection.
    void writersOnManyThreads()
    {
        const QString example = fixtureText(QStringLiteral("example.txt"));
        QVector<QPair<QString, int>> files;
        for (int i = 0; i < 32; ++i) {
            QString text = example;
            // Each file gets its own machine name so the duplicate check keeps all 32 reports
            // apart.
            text.replace(QStringLiteral("W358-LINE-2"), QStringLiteral("W358-T%1").arg(i));
            const QString name = QStringLiteral("threads%1.txt").arg(i);
            files.append({writeFile(name, text), addFileRow(name)});
        }
        QThreadPool::globalInstance()->setMaxThreadCount(8);
        // getDatabase is called on the pool thread, so each thread writes through its own
        // connection.
        const std::function<bool(const QPair<QString, int> &)> processOnPool = [](const QPair<QString, int> &file) {
            return process(GlobalUtility::getDatabase(), file.first, file.second, false);
        };
        const QVector<bool> ok = QtConcurrent::blockingMapped<QVector<bool>>(files, processOnPool);
        // Every file must succeed; 32 files give 32 reports and 192 results.
        QCOMPARE(ok.count(true), files.size());
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM W358REPORT")).toInt(), files.size());
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM W358REPORTRESULT")).toInt(), files.size() * 6);
    }
};

// Runs without a GUI application, as nothing here needs widgets.
QTEST_GUILESS_MAIN(TestCReportWriter)
#include "tst_creportwriter.moc"
