#include "dbcomparetestcase.h"

#include <sys/resource.h>

// The program as a child whose data (its heap and private mappings) may not grow past a
// limit: a run that needs more fails.
class LimitedProcess : public QProcess
{
public:
    explicit LimitedProcess(rlim_t dataBytes)
        : m_dataBytes(dataBytes)
    {
    }

protected:
    void setupChildProcess() override
    {
        const rlimit limit{m_dataBytes, m_dataBytes};
        setrlimit(RLIMIT_DATA, &limit);
    }

private:
    rlim_t m_dataBytes;
};

// The comparison program on tables of many rows: larger than its buffers, and more lines
// than a sheet holds; and on tables of long rows, keyed or not, larger than the memory the
// program gets.
class TestVytDbCompareLargeTables : public DbCompareTestCase
{
    Q_OBJECT

    // The program on a.db and b.db with at most 48 MB for its data: it ends well, with one
    // table and the given progress line; sheet gets the sheet of table blobs.
    void compareWithinLimit(const QString &progress, Rows &sheet)
    {
        LimitedProcess program(48 * 1024 * 1024);
        const Run run = runIn(program, arguments(path("a.db"), path("b.db")));
        QCOMPARE(run.err, QStringList());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.filter(QStringLiteral("] table ")), QStringList{progress});
        const XlsxReader workbook(path("report.xlsx"));
        QVERIFY2(workbook.isValid(), qPrintable(workbook.error()));
        sheet = workbook.rows(summaryLine(workbook, "blobs").value(7));
    }

private Q_SLOTS:
    // Tables larger than every buffer of the program (its temporary files' and SQLite's
    // sort memory), keyed and keyless: the counts and the lines listed are exact.
    void largeTables()
    {
        const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
        const QStringList schema{"CREATE TABLE items(id INTEGER PRIMARY KEY, code TEXT, qty INTEGER)",
                                 "CREATE TABLE events(part INTEGER, what TEXT)"};
        QVERIFY(makeDatabase(path("a.db"), schema + QStringList{
            numbers.arg(200000) + "INSERT INTO items SELECT i, printf('code %06d', i), i % 97 FROM n",
            // Each part four times.
            numbers.arg(200000) + "INSERT INTO events SELECT i % 50000, 'seen' FROM n"}));
        QVERIFY(makeDatabase(path("b.db"), schema + QStringList{
            // Every 1000th row changed, every 400th from the 7th on removed, 300 added.
            numbers.arg(200000) + "INSERT INTO items SELECT i, printf('code %06d', i), "
                                  "CASE WHEN i % 1000 = 0 THEN -1 ELSE i % 97 END FROM n WHERE i % 400 <> 7",
            numbers.arg(300) + "INSERT INTO items SELECT 200000 + i, 'new', 0 FROM n",
            // One copy fewer of parts 1 to 20000, two copies of a new one.
            numbers.arg(200000) + "INSERT INTO events SELECT i % 50000, 'seen' FROM n WHERE i > 20000",
            "INSERT INTO events VALUES (-1, 'new'), (-1, 'new')"}));

        const Run run = compare(path("a.db"), path("b.db"));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QStringList());
        QCOMPARE(run.out.filter(QStringLiteral("] table ")),
                 (QStringList{"[1/2] table events: rows added: 2, removed: 20000, changed: 0",
                              "[2/2] table items: rows added: 300, removed: 500, changed: 200"}));

        const XlsxReader workbook(path("report.xlsx"));
        QVERIFY2(workbook.isValid(), qPrintable(workbook.error()));
        QCOMPARE(summaryLine(workbook, "items").mid(1, 6),
                 (QStringList{"in both", "primary key (id)", "none", "300", "500", "200"}));
        QCOMPARE(summaryLine(workbook, "events").mid(1, 6),
                 (QStringList{"in both", "whole row (no primary key)", "none", "2", "20000", "0"}));
        const Rows items = workbook.rows(summaryLine(workbook, "items").value(7));
        QVERIFY(containsInOrder(items, {{"Changed values (values: 200, rows: 200)"}, {"Key"}, {"id=1000", "qty", "30", "-1"},
                                        {"id=200000", "qty"}, {"Rows removed: only in DB1 (500)"}, {"id"},
                                        {"7", "code 000007", "7"}, {"199607", "code 199607", "78"},
                                        {"Rows added: only in DB2 (300)"}, {"id"}, {"200001", "new", "0"}, {"200300", "new", "0"}}));
        QCOMPARE(sectionMismatch(items), QString());
        const Rows events = workbook.rows(summaryLine(workbook, "events").value(7));
        QVERIFY(containsInOrder(events, {{"Rows removed: only in DB1 (20000)"}, {"part", "what"}, {"1", "seen"}, {"2", "seen"},
                                         {"20000", "seen"}, {"Rows added: only in DB2 (2)"}, {"part", "what"}, {"-1", "new"},
                                         {"-1", "new"}}));
        QCOMPARE(sectionMismatch(events), QString());
    }

    // A keyless table twice the size of the memory the program may take, of rows a fiftieth
    // of it: 100 rows of a 1 MB blob, four copies each of 25 rows that are alike in their
    // first KB, and one copy differs in its last byte. Memory follows the longest row, not
    // the table.
    void longRowsInBoundedMemory()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("AddressSanitizer maps more memory of its own than the limit");
#endif
        const QString blobs = QStringLiteral("CREATE TABLE blobs(n INTEGER, data BLOB)");
        const QString rows = numbers(100) + "INSERT INTO blobs SELECT i % 25, zeroblob(1048576) FROM n";
        QVERIFY(makeDatabase(path("a.db"), {blobs, rows}));
        QVERIFY(makeDatabase(path("b.db"), {blobs, rows,
            "UPDATE blobs SET data = CAST(zeroblob(1048575) || x'01' AS BLOB) WHERE rowid = 50"}));

        Rows sheet;
        compareWithinLimit("[1/1] table blobs: rows added: 1, removed: 1, changed: 0", sheet);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(containsInOrder(sheet, {{"Rows removed: only in DB1 (1)"}, {"n", "data"}, {"0"},
                                        {"Rows added: only in DB2 (1)"}, {"n", "data"}, {"0"}}));
        QCOMPARE(sectionMismatch(sheet), QString());
    }

    // Keyed tables of 60 rows of a 1 MB blob, larger than the memory the program gets,
    // whose key's order no index gives (a collation other than BINARY, text stored as
    // UTF-16): only the terms of the keys and rows are sorted, so that memory follows the
    // longest row here too. One row changed in its last byte, one key differing in case
    // only: a removed and an added row.
    void keyedLongRowsInBoundedMemory_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("table");
        QTest::newRow("RTRIM key") << "UTF-8" << "blobs(k TEXT COLLATE RTRIM PRIMARY KEY, data BLOB)";
        QTest::newRow("NOCASE key, without rowid") << "UTF-8" << "blobs(k TEXT COLLATE NOCASE PRIMARY KEY, data BLOB) WITHOUT ROWID";
        QTest::newRow("UTF-16 file") << "UTF-16le" << "blobs(k TEXT PRIMARY KEY, data BLOB)";
    }
    void keyedLongRowsInBoundedMemory()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("AddressSanitizer maps more memory of its own than the limit");
#endif
        QFETCH(QString, encoding);
        QFETCH(QString, table);
        QVERIFY(makeDatabase(path("a.db"), {"PRAGMA encoding = '" + encoding + "'", "CREATE TABLE " + table,
            numbers(60) + "INSERT INTO blobs SELECT printf('k%03d', i), zeroblob(1048576) FROM n"}));
        QVERIFY(QFile::copy(path("a.db"), path("b.db")));
        QVERIFY(makeDatabase(path("b.db"), {"UPDATE blobs SET data = CAST(zeroblob(1048575) || x'01' AS BLOB) WHERE k = 'k050'",
                                            "UPDATE blobs SET k = 'K007' WHERE k = 'k007'"}));

        Rows sheet;
        compareWithinLimit("[1/1] table blobs: rows added: 1, removed: 1, changed: 1", sheet);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(containsInOrder(sheet, {{"Changed values (values: 1, rows: 1)"}, {"Key"}, {"k=k050", "data"},
                                        {"Rows removed: only in DB1 (1)"}, {"k", "data"}, {"k007"},
                                        {"Rows added: only in DB2 (1)"}, {"k", "data"}, {"K007"}}));
        QCOMPARE(sectionMismatch(sheet), QString());
    }

    // A sheet holds at most 1048576 rows: the lines beyond are counted but not listed, and
    // the sheet's last row says so.
    void sheetRowLimit()
    {
        QVERIFY(makeDatabase(path("a.db"), {"CREATE TABLE many(x)"}));
        QVERIFY(makeDatabase(path("b.db"), {"CREATE TABLE many(x)",
                                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1100000) "
                                            "INSERT INTO many SELECT 7 FROM n"}));
        const Run run = compare(path("a.db"), path("b.db"));
        QCOMPARE(run.exitCode, 0);
        const XlsxReader workbook(path("report.xlsx"));
        QVERIFY2(workbook.isValid(), qPrintable(workbook.error()));
        QCOMPARE(summaryLine(workbook, "many").value(4), QStringLiteral("1100000"));
        const Rows sheet = workbook.rows(summaryLine(workbook, "many").value(7));
        QCOMPARE(sheet.size(), 1048576);
        QVERIFY(containsInOrder(sheet, {{"Rows added: only in DB2 (1100000)"}, {"x"}, {"7"}}));
        QCOMPARE(sheet.constLast().value(0), QStringLiteral("Further lines are not listed: a worksheet holds at most 1048576 rows."));
        QCOMPARE(sheet[sheet.size() - 2], QStringList{"7"});
    }
};

QTEST_GUILESS_MAIN(TestVytDbCompareLargeTables)
#include "tst_vytdbcompare_largetables.moc"
