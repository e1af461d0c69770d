#include "core/fullfolder.h"
#include "fixturefiles.h"
#include "preload.h"
#include "reportwatch.h"
#include "xlsxreader.h"

#include <algorithm>

#include <sys/resource.h>

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using Rows = QVector<QStringList>;
Q_DECLARE_METATYPE(XlsxReader::CellType)

// A child process started with a lower limit of open files: the soft one, and the hard one
// as well when asked, so that the program cannot raise it again.
class LimitedProcess : public QProcess
{
public:
    LimitedProcess(rlim_t openFiles, bool hardLimit)
        : m_openFiles(openFiles)
        , m_hardLimit(hardLimit)
    {
    }

protected:
    void setupChildProcess() override
    {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = m_openFiles;
        if (m_hardLimit)
            limit.rlim_max = m_openFiles;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }

private:
    rlim_t m_openFiles;
    bool m_hardLimit;
};

// The comparison program run as a child process on SQLite files made here: what it finds,
// how the workbook shows it, and how it fails.
class TestVytDbCompare : public QObject
{
    Q_OBJECT

    struct Run {
        int exitCode = -1;
        QStringList out;
        QStringList err;
    };

    QScopedPointer<QTemporaryDir> m_dir;

    QString path(const QString &name) const { return m_dir->filePath(name); }

    static bool makeDatabase(const QString &file, const QStringList &statements)
    {
        return FixtureFiles::makeDatabase(file, statements);
    }

    static Run runProgram(const QStringList &arguments)
    {
        QProcess program;
        return runIn(program, arguments);
    }

    static Run runIn(QProcess &program, const QStringList &arguments)
    {
        program.start(QStringLiteral(VYT_DBCOMPARE), arguments);
        Run run;
        if (program.waitForFinished(60000) && program.exitStatus() == QProcess::NormalExit)
            run.exitCode = program.exitCode();
        run.out = QString::fromUtf8(program.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        run.err = QString::fromUtf8(program.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return run;
    }

    QStringList arguments(const QString &db1, const QString &db2) const
    {
        return {QStringLiteral("-d"), db1, QStringLiteral("-c"), db2, QStringLiteral("-o"), path(QStringLiteral("report.xlsx"))};
    }

    Run compare(const QString &db1, const QString &db2) { return runProgram(arguments(db1, db2)); }

    // The statement prefix that numbers the rows of an INSERT ... SELECT ... FROM n from 1.
    static QString numbers(int count)
    {
        return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(count);
    }

    // Every file in the test folder with a digest of its content.
    QMap<QString, QByteArray> snapshot() const { return FixtureFiles::snapshot(m_dir->path()); }

    // Whether the rows hold lines starting with the expected cells, in the expected order.
    static bool containsInOrder(const Rows &rows, const Rows &expected)
    {
        int next = 0;
        for (QStringList row : rows) {
            if (next == expected.size())
                break;
            while (row.size() < expected[next].size())
                row << QString();
            if (row.mid(0, expected[next].size()) == expected[next])
                ++next;
        }
        return next == expected.size();
    }

    // Whether every section of a table's sheet lists as many lines as its heading counts:
    // "... (N)" for rows, "(values: N, ...)" for changed values; a section ends at an
    // empty row. Empty when so, otherwise the first heading that does not.
    static QString sectionMismatch(const Rows &rows)
    {
        static const QRegularExpression heading(QStringLiteral("^(?:Rows (?:removed|added): .* \\((\\d+)\\)|Changed values \\(values: (\\d+),.*)$"));
        for (int i = 0; i < rows.size(); ++i) {
            const QRegularExpressionMatch match = heading.match(rows[i].value(0));
            if (!match.hasMatch())
                continue;
            const int expected = (match.captured(1) + match.captured(2)).toInt();
            int lines = 0;
            for (int row = i + 2; row < rows.size() && !rows[row].join(QString()).isEmpty(); ++row)
                ++lines;
            if (lines != expected)
                return rows[i].value(0) + QStringLiteral(": lines listed: ") + QString::number(lines);
        }
        return {};
    }

    static QStringList summaryLine(const XlsxReader &workbook, const QString &table)
    {
        for (const QStringList &row : workbook.rows(QStringLiteral("Summary"))) {
            if (row.value(1) != QString() && row.value(0) == table)
                return row;
        }
        return {};
    }

    // Whether a cell holds the expected value: a number cell by its amount, as a spreadsheet
    // reads it, any other cell by its text.
    static bool readsAs(const XlsxReader::Cell &cell, const QString &expected)
    {
        if (cell.type != XlsxReader::CellType::Number)
            return cell.text == expected;
        bool ok = false;
        const double amount = expected.toDouble(&ok);
        return ok && cell.text.toDouble() == amount;
    }

    bool writeFile(const QString &name, const QByteArray &content) const
    {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    static QStringList parts(const QString &values)
    {
        return {QStringLiteral("CREATE TABLE parts(id INTEGER PRIMARY KEY, name TEXT, price REAL)"),
                QStringLiteral("INSERT INTO parts VALUES ") + values};
    }

private Q_SLOTS:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }

    void compareTables_data()
    {
        QTest::addColumn<QStringList>("db1");
        QTest::addColumn<QStringList>("db2");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("summary"); // where, matched by, columns, added, removed, changed
        QTest::addColumn<Rows>("details");        // lines of the table's sheet, in order

        const QString valve = QStringLiteral("(1, 'valve', 1.5)");
        const QString hose = QStringLiteral("(2, 'hose', 2.25)");
        const QStringList keyed{QStringLiteral("in both"), QStringLiteral("primary key (id)"), QStringLiteral("none")};

        QTest::newRow("changed row")
            << parts(valve + ", " + hose) << parts(QStringLiteral("(1, 'valve', 1.75), ") + hose) << "parts"
            << (keyed + QStringList{"0", "0", "1"})
            << Rows{{"Changed values (values: 1, rows: 1)"}, {"Key", "Column", "Value in DB1", "Value in DB2"},
                    {"id=1", "price", "1.5", "1.75"}};
        QTest::newRow("added and removed row")
            << parts(valve + ", " + hose) << parts(valve + ", (3, 'seal', 0.5)") << "parts"
            << (keyed + QStringList{"1", "1", "0"})
            << Rows{{"Rows removed: only in DB1 (1)"}, {"id", "name", "price"}, {"2", "hose", "2.25"},
                    {"Rows added: only in DB2 (1)"}, {"id", "name", "price"}, {"3", "seal", "0.5"}};

        const QStringList fittings{QStringLiteral("CREATE TABLE fittings(code TEXT, size INTEGER)"),
                                   QStringLiteral("INSERT INTO fittings VALUES ('F1', 8), ('F2', NULL)")};
        QTest::newRow("table only in DB2")
            << parts(valve) << (parts(valve) + fittings) << "fittings"
            << QStringList{"only in DB2", "", "", "2", "0", "0"}
            << Rows{{"Table", "fittings"}, {"Where", "only in DB2"}, {"Rows added: only in DB2 (2)"}, {"code", "size"},
                    {"F1", "8"}, {"F2", "NULL"}};
        QTest::newRow("table only in DB1")
            << (parts(valve) + fittings) << parts(valve) << "fittings"
            << QStringList{"only in DB1", "", "", "0", "2", "0"}
            << Rows{{"Where", "only in DB1"}, {"Rows removed: only in DB1 (2)"}, {"code", "size"}, {"F1", "8"}};

        QTest::newRow("column only in DB2")
            << parts(valve)
            << QStringList{"CREATE TABLE parts(id INTEGER PRIMARY KEY, name TEXT, price REAL, note TEXT)",
                           "INSERT INTO parts VALUES (1, 'valve', 1.5, 'new')"}
            << "parts" << QStringList{"in both", "primary key (id)", "note: only in DB2", "0", "0", "0"}
            << Rows{{"Column differences (1)"}, {"Column", "Difference", "Type in DB1", "Type in DB2"},
                    {"note", "only in DB2", "", "TEXT"}};
        QTest::newRow("column only in DB1, another type, rows listed with all columns")
            << QStringList{"CREATE TABLE parts(id INTEGER PRIMARY KEY, name TEXT, price REAL, qty INTEGER)",
                           "INSERT INTO parts VALUES (1, 'valve', 1.5, 3), (2, 'hose', 2.25, 4)"}
            << QStringList{"CREATE TABLE parts(id INTEGER PRIMARY KEY, name TEXT, price TEXT)",
                           "INSERT INTO parts VALUES (1, 'valve', '1.5')"}
            << "parts"
            << QStringList{"in both", "primary key (id)", "price: type REAL in DB1, TEXT in DB2; qty: only in DB1", "0", "1", "1"}
            << Rows{{"price", "type differs", "REAL", "TEXT"}, {"qty", "only in DB1", "INTEGER"},
                    {"id=1", "price", "1.5 (real)", "1.5 (text)"}, {"Rows removed: only in DB1 (1)"},
                    {"id", "name", "price", "qty"}, {"2", "hose", "2.25", "4"}};

        const QString log = QStringLiteral("CREATE TABLE log(msg TEXT, n INTEGER)");
        QTest::newRow("no primary key: whole rows, duplicates count")
            << QStringList{log, "INSERT INTO log VALUES ('a', 1), ('a', 1), ('b', 2)"}
            << QStringList{log, "INSERT INTO log VALUES ('b', 2), ('a', 1), ('b', 2)"} << "log"
            << QStringList{"in both", "whole row (no primary key)", "none", "1", "1", "0"}
            << Rows{{"Rows removed: only in DB1 (1)"}, {"msg", "n"}, {"a", "1"}, {"Rows added: only in DB2 (1)"},
                    {"msg", "n"}, {"b", "2"}};
        QTest::newRow("primary keys differ: whole rows")
            << parts(valve)
            << QStringList{"CREATE TABLE parts(id INTEGER, name TEXT, price REAL)", "INSERT INTO parts VALUES (1, 'valve', 1.75)"}
            << "parts" << QStringList{"in both", "whole row (the primary keys differ)", "none", "1", "1", "0"}
            << Rows{{"Rows removed: only in DB1 (1)"}, {"id", "name", "price"}, {"1", "valve", "1.5"},
                    {"Rows added: only in DB2 (1)"}, {"id", "name", "price"}, {"1", "valve", "1.75"}};

        const QString stock = QStringLiteral("CREATE TABLE stock(site TEXT, part INTEGER, qty INTEGER, PRIMARY KEY(site, part))");
        QTest::newRow("composite key")
            << QStringList{stock, "INSERT INTO stock VALUES ('A', 1, 5), ('A', 2, 7), ('B', 1, 1)"}
            << QStringList{stock, "INSERT INTO stock VALUES ('B', 1, 1), ('A', 2, 9), ('A', 1, 5)"} << "stock"
            << QStringList{"in both", "primary key (site, part)", "none", "0", "0", "1"}
            << Rows{{"site=A, part=2", "qty", "7", "9"}};

        const QString values = QStringLiteral("CREATE TABLE vals(id INTEGER PRIMARY KEY, v)");
        QTest::newRow("NULL, empty text, blobs, broken text, storage class")
            << QStringList{values, "INSERT INTO vals VALUES (1, NULL), (2, x'0102'), (3, CAST(x'41FF42' AS TEXT)), (4, 1), (5, 'same')"}
            << QStringList{values, "INSERT INTO vals VALUES (1, ''), (2, x'0103'), (3, 'AB'), (4, '1'), (5, 'same')"}
            << "vals" << QStringList{"in both", "primary key (id)", "none", "0", "0", "4"}
            << Rows{{"Changed values (values: 4, rows: 4)"}, {"Key", "Column", "Value in DB1", "Value in DB2"},
                    {"id=1", "v", "NULL", ""}, {"id=2", "v", "x'0102'", "x'0103'"},
                    {"id=3", "v", "[invalid UTF-8] x'41FF42'", "AB"}, {"id=4", "v", "1 (integer)", "1 (text)"}};
        // Both cells are cut to the cell limit where their texts are still equal: each says
        // that the values differ in what is not shown.
        const QString longText = QStringLiteral("printf('%.40000c', 'x') || '%1'");
        const QString differsMark = QStringLiteral(" [... differs in the part not shown]");
        const QString cutAlike = QString(32767 - differsMark.size(), QLatin1Char('x')) + differsMark;
        QTest::newRow("long texts that differ only past the cut")
            << QStringList{values, "INSERT INTO vals VALUES (1, " + longText.arg("a") + ")"}
            << QStringList{values, "INSERT INTO vals VALUES (1, " + longText.arg("b") + ")"} << "vals"
            << QStringList{"in both", "primary key (id)", "none", "0", "0", "1"} << Rows{{"id=1", "v", cutAlike, cutAlike}};
        const QString amounts = QStringLiteral("CREATE TABLE amounts(k REAL PRIMARY KEY, v)");
        QTest::newRow("an integral real against an integer, under a real key")
            << QStringList{amounts, "INSERT INTO amounts VALUES (100000.0, 100000.0)"}
            << QStringList{amounts, "INSERT INTO amounts VALUES (100000.0, 100000)"} << "amounts"
            << QStringList{"in both", "primary key (k)", "none", "0", "0", "1"}
            << Rows{{"k=100000.0", "v", "100000.0 (real)", "100000 (integer)"}};

        // Keys that are equal up to a NUL are different keys, and the key shows in full.
        const QString tags = QStringLiteral("CREATE TABLE tags(name TEXT PRIMARY KEY, n INTEGER)");
        const QString withNul = QStringLiteral("(CAST(x'6E756C0061' AS TEXT), 1), (CAST(x'6E756C0062' AS TEXT), %1)");
        QTest::newRow("NUL inside a text key")
            << QStringList{tags, "INSERT INTO tags VALUES " + withNul.arg(2)}
            << QStringList{tags, "INSERT INTO tags VALUES " + withNul.arg(3)} << "tags"
            << QStringList{"in both", "primary key (name)", "none", "0", "0", "1"}
            << Rows{{"Changed values (values: 1, rows: 1)"}, {"Key", "Column", "Value in DB1", "Value in DB2"},
                    {"name=nul" + QString(QChar(0)) + "b", "n", "2", "3"}};

        const QString docs = QStringLiteral("CREATE VIRTUAL TABLE docs USING fts5(title, body)");
        QTest::newRow("full-text table, rows differ")
            << QStringList{docs, "INSERT INTO docs VALUES ('valve', 'brass valve'), ('hose', 'rubber hose')"}
            << QStringList{docs, "INSERT INTO docs VALUES ('valve', 'brass valve'), ('seal', 'o-ring')"} << "docs"
            << QStringList{"in both", "whole row (no primary key)", "none", "1", "1", "0"}
            << Rows{{"Rows removed: only in DB1 (1)"}, {"title", "body"}, {"hose", "rubber hose"},
                    {"Rows added: only in DB2 (1)"}, {"title", "body"}, {"seal", "o-ring"}};

        const QString odd = QStringLiteral("x\"; DROP TABLE parts; --");
        const QString oddTable = QStringLiteral("CREATE TABLE \"x\"\"; DROP TABLE parts; --\"(k INTEGER PRIMARY KEY, \"a\"\"b\" TEXT)");
        QTest::newRow("names with quotes stay names")
            << QStringList{oddTable, "INSERT INTO \"x\"\"; DROP TABLE parts; --\" VALUES (1, 'old')"}
            << QStringList{oddTable, "INSERT INTO \"x\"\"; DROP TABLE parts; --\" VALUES (1, 'new')"} << odd
            << QStringList{"in both", "primary key (k)", "none", "0", "0", "1"}
            << Rows{{"Table", odd}, {"k=1", "a\"b", "old", "new"}};
        QTest::newRow("names that differ in case only are one table")
            << QStringList{"CREATE TABLE Parts(ID INTEGER PRIMARY KEY, Name TEXT)", "INSERT INTO Parts VALUES (1, 'a')"}
            << QStringList{"CREATE TABLE parts(id INTEGER PRIMARY KEY, name TEXT)", "INSERT INTO parts VALUES (1, 'b')"}
            << "Parts" << QStringList{"in both", "primary key (ID)", "none", "0", "0", "1"}
            << Rows{{"ID=1", "Name", "a", "b"}};

        // Both sides are read in SQLite's order and merged in the same order: NULL, numbers
        // (an integer equal to a real of the same amount), text bytewise, blobs.
        const QString mixed = QStringLiteral("CREATE TABLE mixed(k PRIMARY KEY, v)");
        QTest::newRow("key of mixed storage classes: SQLite's order, a real key matches an integer")
            << QStringList{mixed, "INSERT INTO mixed VALUES (1, 'one'), (2.5, 'x'), (10, 'ten'), ('B', 'b'), ('a', 'a'), (x'00', 'blob')"}
            << QStringList{mixed, "INSERT INTO mixed VALUES (x'00', 'blob'), ('a', 'A'), ('B', 'b'), ('10', 'ten'), (2.5, 'x'), (1.0, 'one')"}
            << "mixed" << QStringList{"in both", "primary key (k)", "none", "1", "1", "2"}
            << Rows{{"Changed values (values: 2, rows: 2)"}, {"Key", "Column", "Value in DB1", "Value in DB2"},
                    {"k=1", "k", "1 (integer)", "1.0 (real)"}, {"k=a", "v", "a", "A"}, {"Rows removed: only in DB1 (1)"}, {"k", "v"},
                    {"10", "ten"}, {"Rows added: only in DB2 (1)"}, {"k", "v"}, {"10", "ten"}};
        const QString codes = QStringLiteral("CREATE TABLE codes(code TEXT COLLATE NOCASE PRIMARY KEY, v INTEGER)");
        QTest::newRow("key under NOCASE compared bytewise")
            << QStringList{codes, "INSERT INTO codes VALUES ('a', 1), ('B', 2), ('c', 3)"}
            << QStringList{codes, "INSERT INTO codes VALUES ('A', 1), ('B', 2), ('c', 4)"} << "codes"
            << QStringList{"in both", "primary key (code)", "none", "1", "1", "1"}
            << Rows{{"code=c", "v", "3", "4"}, {"Rows removed: only in DB1 (1)"}, {"code", "v"}, {"a", "1"},
                    {"Rows added: only in DB2 (1)"}, {"code", "v"}, {"A", "1"}};
        const QString emoji = QStringLiteral("\U0001F600");
        const QString wide = QStringLiteral("CREATE TABLE wide(k TEXT PRIMARY KEY, v INTEGER)");
        const QString wideRows = QStringLiteral("INSERT INTO wide VALUES ('a', 1), ('\uFF5A', 2), ('%1', %2)").arg(emoji);
        QTest::newRow("text keys of a UTF-16 database in UTF-8 order")
            << QStringList{"PRAGMA encoding = 'UTF-16le'", wide, wideRows.arg(3)}
            << QStringList{wide, wideRows.arg(4)} << "wide"
            << QStringList{"in both", "primary key (k)", "none", "0", "0", "1"}
            << Rows{{"k=" + emoji, "v", "3", "4"}};
        const QString pairs = QStringLiteral("CREATE TABLE pairs(x, y)");
        // Both are number cells in the workbook, so both rows read back as 1.
        QTest::newRow("no primary key: an integer and a real of the same amount are different rows")
            << QStringList{pairs, "INSERT INTO pairs VALUES (1, 'a'), (1.0, 'a'), (1, 'a')"}
            << QStringList{pairs, "INSERT INTO pairs VALUES (1.0, 'a'), (1, 'a'), (1.0, 'a')"} << "pairs"
            << QStringList{"in both", "whole row (no primary key)", "none", "1", "1", "0"}
            << Rows{{"Rows removed: only in DB1 (1)"}, {"x", "y"}, {"1", "a"}, {"Rows added: only in DB2 (1)"},
                    {"x", "y"}, {"1", "a"}};
        QTest::newRow("no primary key, a column only in DB2: copies matched over the common columns")
            << QStringList{"CREATE TABLE tags(x)", "INSERT INTO tags VALUES (1), (2), (1)"}
            << QStringList{"CREATE TABLE tags(x, extra)", "INSERT INTO tags VALUES (3, 's'), (1, 'q'), (1, 'p')"} << "tags"
            << QStringList{"in both", "whole row (no primary key)", "extra: only in DB2", "1", "1", "0"}
            << Rows{{"Rows removed: only in DB1 (1)"}, {"x"}, {"2"}, {"Rows added: only in DB2 (1)"}, {"x", "extra"},
                    {"3", "s"}};
        const QString nullable = QStringLiteral("CREATE TABLE nullable(k TEXT PRIMARY KEY, v INTEGER)");
        QTest::newRow("primary key values not unique: whole rows, nothing kept from the key merge")
            << QStringList{nullable, "INSERT INTO nullable VALUES (NULL, 1), (NULL, 1), ('a', 2)"}
            << QStringList{nullable, "INSERT INTO nullable VALUES ('a', 3)"} << "nullable"
            << QStringList{"in both", "whole row (primary key values not unique)", "none", "1", "3", "0"}
            << Rows{{"Rows removed: only in DB1 (3)"}, {"k", "v"}, {"NULL", "1"}, {"NULL", "1"}, {"a", "2"},
                    {"Rows added: only in DB2 (1)"}, {"k", "v"}, {"a", "3"}};
    }
    void compareTables()
    {
        QFETCH(QStringList, db1);
        QFETCH(QStringList, db2);
        QFETCH(QString, table);
        QFETCH(QStringList, summary);
        QFETCH(Rows, details);
        QVERIFY(makeDatabase(path("a.db"), db1));
        QVERIFY(makeDatabase(path("b.db"), db2));
        const QMap<QString, QByteArray> inputs = snapshot();

        const Run run = compare(path("a.db"), path("b.db"));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QStringList());
        const QStringList progress = run.out.filter(QStringLiteral("] table ") + table + QLatin1Char(':'));
        QCOMPARE(progress.size(), 1);
        QCOMPARE(run.out.constLast(), QStringLiteral("Report written: ") + path("report.xlsx"));

        const XlsxReader workbook(path("report.xlsx"));
        QVERIFY2(workbook.isValid(), qPrintable(workbook.error()));
        QCOMPARE(workbook.sheetNames().constFirst(), QStringLiteral("Summary"));
        const QStringList line = summaryLine(workbook, table);
        QCOMPARE(line.mid(1, 6), summary);
        QVERIFY(workbook.rows("Summary").value(3).value(1).startsWith(QStringLiteral("Differences in 1 of ")));

        const QString sheet = line.value(7);
        QVERIFY(workbook.sheetNames().contains(sheet));
        QCOMPARE(workbook.rows(sheet).value(0).value(0), QStringLiteral("Table"));
        QCOMPARE(workbook.rows(sheet).value(0).value(1), table);
        QVERIFY2(containsInOrder(workbook.rows(sheet), details), qPrintable(sheet));
        QCOMPARE(sectionMismatch(workbook.rows(sheet)), QString());

        QMap<QString, QByteArray> after = snapshot();
        after.remove(QStringLiteral("report.xlsx"));
        QCOMPARE(after, inputs); // read-only: the databases are untouched, no temporary file is left
    }

    // One value in DB1 and another in DB2, under the same key: the value listed as a removed
    // row and both values of the changed-values line read back as they are stored, with the
    // cell type a spreadsheet needs to sort and sum numbers and to keep text as text.
    void valuesReadBack_data()
    {
        QTest::addColumn<QString>("value1"); // SQL expressions of the two values
        QTest::addColumn<QString>("value2");
        QTest::addColumn<QString>("shown1"); // what reads back from the workbook
        QTest::addColumn<QString>("shown2");
        QTest::addColumn<XlsxReader::CellType>("type"); // of value1 listed as a removed row

        const auto text = XlsxReader::CellType::Text;
        const auto number = XlsxReader::CellType::Number;
        const QChar nul(0);
        QTest::newRow("U+FFFE and U+FFFF")
            << "'a' || char(65534) || 'b' || char(65535) || 'c'" << "'abc'"
            << QStringLiteral("a\uFFFEb\uFFFFc") << "abc" << text;
        QTest::newRow("control characters, CR, tab and LF")
            << "'a' || char(1) || char(27) || char(31) || char(13) || char(10) || char(9) || 'z'" << "'a' || char(13) || 'z'"
            << "a\x01\x1b\x1f\r\n\tz" << "a\rz" << text;
        QTest::newRow("literal escapes") << "'_x0041_ _X0041_ _x005f_ _x41_ _x00410_'" << "'_x0042_'"
                                         << "_x0041_ _X0041_ _x005f_ _x41_ _x00410_" << "_x0042_" << text;
        QTest::newRow("NUL inside text")
            << "CAST(x'6E756C00696E73696465' AS TEXT)" << "CAST(x'6E756C006F74686572' AS TEXT)"
            << "nul" + QString(nul) + "inside" << "nul" + QString(nul) + "other" << text;
        QTest::newRow("invalid UTF-8") << "CAST(x'41FF42C3' AS TEXT)" << "'A' || char(255) || 'B'"
                                       << "[invalid UTF-8] x'41FF42C3'" << QStringLiteral("A\u00FFB") << text;
        // A cell holds 32767 characters as written, where one escape counts as 7 of them.
        QTest::newRow("long escaped text is cut to fit a cell")
            << "replace(printf('%.5000c', 'x'), 'x', char(65535))" << "'x'"
            << QString(32761 / 7, QChar(0xFFFF)) + " [...]" << "x" << text;
        // A cell holds 32767 UTF-16 units: a character beyond U+FFFF counts as two, and is
        // kept whole or not at all.
        QTest::newRow("long text of characters beyond U+FFFF is cut to fit a cell")
            << "replace(printf('%.20000c', 'x'), 'x', char(128512))" << "'x'"
            << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(32761 / 2) + " [...]" << "x" << text;
        QTest::newRow("integer") << "42" << "-7" << "42" << "-7" << number;
        QTest::newRow("real with a fraction") << "2.25" << "-0.125" << "2.25" << "-0.125" << number;
        QTest::newRow("large and small reals") << "1.5e300" << "2.5e-300" << "1.5e+300" << "2.5e-300" << number;
        QTest::newRow("2^53 is a number") << "9007199254740992" << "-9007199254740992"
                                          << "9007199254740992" << "-9007199254740992" << number;
        QTest::newRow("2^53 + 1 is text") << "9007199254740993" << "9007199254740992"
                                          << "9007199254740993" << "9007199254740992" << text;
        QTest::newRow("-(2^53 + 1) is text") << "-9007199254740993" << "-9223372036854775808"
                                             << "-9007199254740993" << "-9223372036854775808" << text;
        QTest::newRow("real that needs 17 digits is text") << "0.1 + 0.2" << "0.3"
                                                          << "0.30000000000000004" << "0.3" << text;
        QTest::newRow("infinite real is text") << "1e999" << "-1e999" << "Inf" << "-Inf" << text;
        QTest::newRow("digits stored as text stay text") << "'00417'" << "417" << "00417" << "417" << text;
        QTest::newRow("number-like text stays text") << "'1.5'" << "2.5" << "1.5" << "2.5" << text;
        QTest::newRow("blob") << "x'00FF41'" << "x''" << "x'00FF41'" << "x''" << text;
        QTest::newRow("NULL") << "NULL" << "0" << "NULL" << "0" << text;
    }
    void valuesReadBack()
    {
        QFETCH(QString, value1);
        QFETCH(QString, value2);
        QFETCH(QString, shown1);
        QFETCH(QString, shown2);
        QFETCH(XlsxReader::CellType, type);
        const QString vals = QStringLiteral("CREATE TABLE vals(id INTEGER PRIMARY KEY, v)");
        QVERIFY(makeDatabase(path("a.db"), {vals, "INSERT INTO vals VALUES (1, " + value1 + ")",
                                            "CREATE TABLE listed(v)", "INSERT INTO listed VALUES (" + value1 + ")"}));
        QVERIFY(makeDatabase(path("b.db"), {vals, "INSERT INTO vals VALUES (1, " + value2 + ")"}));

        const Run run = compare(path("a.db"), path("b.db"));
        QCOMPARE(run.exitCode, 0);
        const XlsxReader workbook(path("report.xlsx"));
        QVERIFY2(workbook.isValid(), qPrintable(workbook.error()));
        QCOMPARE(summaryLine(workbook, "vals").mid(1, 6), (QStringList{"in both", "primary key (id)", "none", "0", "0", "1"}));

        const XlsxReader::CellRows listed = workbook.cells(summaryLine(workbook, "listed").value(7));
        int heading = 0;
        while (heading < listed.size() && listed[heading].value(0).text != QLatin1String("Rows removed: only in DB1 (1)"))
            ++heading;
        QCOMPARE(listed.value(heading + 1).value(0).text, QStringLiteral("v"));
        const XlsxReader::Cell cell = listed.value(heading + 2).value(0);
        QCOMPARE(cell.type, type);
        QVERIFY2(readsAs(cell, shown1), qPrintable(cell.text));

        const XlsxReader::CellRows changed = workbook.cells(summaryLine(workbook, "vals").value(7));
        const auto line = std::find_if(changed.begin(), changed.end(), [](const QVector<XlsxReader::Cell> &row) {
            return row.value(0).text == QLatin1String("id=1");
        });
        QVERIFY(line != changed.end());
        QCOMPARE(line->value(1).text, QStringLiteral("v"));
        QCOMPARE(line->value(2).type, type);
        QVERIFY2(readsAs(line->value(2), shown1), qPrintable(line->value(2).text));
        QVERIFY2(readsAs(line->value(3), shown2), qPrintable(line->value(3).text));
    }

    // A real written as text reads as SQLite writes it, where SQLite writes all its digits:
    // a real against the text SQLite makes of it shows the same text on both sides, each
    // with its storage class, and a real key reads so as well.
    void realsAsSqliteWritesThem_data()
    {
        QTest::addColumn<QString>("real");
        for (const char *real : {"100000.0", "100.0", "1e14", "123456789012345.0", "1e15", "1e21", "1e100", "0.1", "2.25",
                                 "-0.125", "12345.678", "0.0001", "0.00001", "1.5e300", "2.5e-300", "1e999", "-1e999"})
            QTest::newRow(real) << QString::fromLatin1(real);
    }
    void realsAsSqliteWritesThem()
    {
        QFETCH(QString, real);
        const QString vals = QStringLiteral("CREATE TABLE vals(k REAL PRIMARY KEY, v, n)");
        QVERIFY(makeDatabase(path("a.db"), {vals, "INSERT INTO vals VALUES (" + real + ", " + real + ", 1)"}));
        QVERIFY(makeDatabase(path("b.db"), {vals, "INSERT INTO vals VALUES (" + real + ", CAST(" + real + " AS TEXT), 2)"}));
        QString sqliteText;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reals"));
            db.setDatabaseName(path("b.db"));
            QVERIFY(db.open());
            QSqlQuery query(QStringLiteral("SELECT v FROM vals"), db);
            QVERIFY(query.next());
            sqliteText = query.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("reals"));

        const Run run = compare(path("a.db"), path("b.db"));
        QCOMPARE(run.exitCode, 0);
        const XlsxReader workbook(path("report.xlsx"));
        QVERIFY2(workbook.isValid(), qPrintable(workbook.error()));
        const Rows sheet = workbook.rows(summaryLine(workbook, "vals").value(7));
        QVERIFY2(containsInOrder(sheet, {{"Changed values (values: 2, rows: 1)"}, {"Key"},
                                         {"k=" + sqliteText, "v", sqliteText + " (real)", sqliteText + " (text)"},
                                         {"k=" + sqliteText, "n", "1", "2"}}),
                 qPrintable(sqliteText));
    }

    // Tables that each hold one value, changed in DB2 by its last characters: a value of
    // `repeat` times the character given as SQL, with a tail of its own.
    static QStringList changedValueTables(int tables, int repeat, const QString &character, bool changed)
    {
        QStringList statements{QStringLiteral("BEGIN")};
        for (int table = 0; table < tables; ++table) {
            const QString name = QStringLiteral("t%1").arg(table, 3, 10, QLatin1Char('0'));
            statements << "CREATE TABLE " + name + "(id INTEGER PRIMARY KEY, v TEXT)"
                       << QStringLiteral("INSERT INTO %1 VALUES (1, printf('%.%2c', %3) || '%4 %1')")
                              .arg(name).arg(repeat).arg(character, changed ? "new" : "old");
        }
        return statements << QStringLiteral("COMMIT");
    }

    // The run given a temporary folder of its own, on a small file system, with the
    // environment added: it fails as a report that cannot be written, with one line saying
    // so, and leaves nothing behind in either folder, the earlier report as it was.
    void checkFailsInFullFolder(const FullFolder &temporary, const QProcessEnvironment &added, const QString &message)
    {
        QVERIFY(writeFile(QStringLiteral("report.xlsx"), "an earlier report"));
        const QMap<QString, QByteArray> before = snapshot();
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temporary.path());
        environment.insert(added);
        program.setProcessEnvironment(environment);
        const Run run = runIn(program, arguments(path("a.db"), path("b.db")));
        QCOMPARE(run.exitCode, 4);
        const QStringList lines = run.err.filter(QRegularExpression(QStringLiteral("^vyt-dbcompare: ")));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.constFirst().contains(message), qPrintable(lines.constFirst()));
        QVERIFY2(run.out.filter(QStringLiteral("Report written")).isEmpty(), qPrintable(run.out.join('\n')));
        QCOMPARE(snapshot(), before);
        QCOMPARE(temporary.entries(), QStringList());
    }

    // A temporary folder that fills up while the report is made: in a sheet's temporary
    // file, in the files that keep the differences, in SQLite's sort of a table without a
    // key, or while libxlsxwriter puts the workbook together at the end, when its parts grow
    // past the values they hold (`&` is written as `&amp;`, a control character as
    // `_x0001_`). The run fails as a report that cannot be written and leaves nothing behind;
    // given room enough, the same tables make a whole workbook.
    void fullTemporaryFolder_data()
    {
        QTest::addColumn<QStringList>("db1");
        QTest::addColumn<QStringList>("db2");
        QTest::addColumn<QString>("size");    // of the temporary folder's file system
        QTest::addColumn<QString>("message"); // of a run that fails; empty: the run succeeds

        const QString table = QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT)");
        const auto onlyInDb1 = [&table](int rows, const QString &text) {
            return QStringList{table, numbers(rows) + "INSERT INTO t SELECT i, " + text + " FROM n"};
        };
        const QString readBack = QStringLiteral("the workbook put together does not read back whole");
        QTest::newRow("a sheet's temporary file") << onlyInDb1(100000, "printf('value %06d', i)") << QStringList{table}
                                                 << "8m" << "a temporary file of the report cannot be written";
        QTest::newRow("the files of the differences") << onlyInDb1(100000, "printf('%.100c', 'x')") << QStringList{table}
                                                     << "8m" << "the differences cannot be kept in a temporary file";
        QTest::newRow("the workbook put together") << onlyInDb1(45000, "printf('value %06d', i)") << QStringList{table}
                                                  << "8m" << readBack;

        // The same tables in temporary folders too small, then in one large enough.
        const auto changedValues = [&readBack](const QString &what, int tables, int repeat, const QString &character,
                                               const QStringList &sizes, const QString &enough) {
            const QStringList db1 = changedValueTables(tables, repeat, character, false);
            const QStringList db2 = changedValueTables(tables, repeat, character, true);
            for (const QString &size : sizes)
                QTest::newRow(qPrintable(what + ", " + size)) << db1 << db2 << size << readBack;
            QTest::newRow(qPrintable(what + ", room enough")) << db1 << db2 << enough << QString();
        };
        changedValues("20 values of '&'", 20, 30000, "'&'", {"1m", "3m", "4m"}, "8m");
        changedValues("300 values of control characters", 300, 4600, "char(1)", {"1m", "8m", "16m"}, "24m");
        changedValues("40 values of plain text", 40, 30000, "'x'", {"1m", "2m"}, "4m");

        // More rows than SQLite sorts in its memory.
        const QStringList keyless{"CREATE TABLE log(a INTEGER, b TEXT)",
                                  numbers(300000) + "INSERT INTO log SELECT i, printf('row %d', i) FROM n"};
        for (const char *size : {"1m", "2m"})
            QTest::newRow(qPrintable(QStringLiteral("SQLite's sort, %1").arg(size)))
                << keyless << keyless << size << "table 'log' in DB1 cannot be sorted: the temporary folder is full";
    }
    void fullTemporaryFolder()
    {
        QFETCH(QStringList, db1);
        QFETCH(QStringList, db2);
        QFETCH(QString, size);
        QFETCH(QString, message);
        const FullFolder temporary(qPrintable(size));
        if (!temporary.isMounted())
            QSKIP(qPrintable(QStringLiteral("no file system to fill: ") + temporary.reason()));
        QVERIFY(makeDatabase(path("a.db"), db1));
        QVERIFY(makeDatabase(path("b.db"), db2));
        if (!message.isEmpty()) {
            checkFailsInFullFolder(temporary, QProcessEnvironment(), message);
            return;
        }

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temporary.path());
        program.setProcessEnvironment(environment);
        const Run run = runIn(program, arguments(path("a.db"), path("b.db")));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QStringList());
        const XlsxReader workbook(path("report.xlsx"));
        QVERIFY2(workbook.isValid(), qPrintable(workbook.error()));
        // Each table's value read back whole, on both sides.
        QMap<QString, QStringList> values;
        for (const QString &file : {path("a.db"), path("b.db")}) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("values"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery tables(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), db);
            while (tables.next()) {
                QSqlQuery value(QStringLiteral("SELECT v FROM \"%1\"").arg(tables.value(0).toString()), db);
                QVERIFY(value.next());
                values[tables.value(0).toString()] << value.value(0).toString();
            }
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("values"));
        }
        QCOMPARE(workbook.sheetNames().mid(1), values.keys());
        for (auto table = values.cbegin(); table != values.cend(); ++table)
            QVERIFY2(workbook.rows(table.key()).contains(QStringList{"id=1", "v"} + table.value()), qPrintable(table.key()));
    }

    // Another program fills the temporary folder just while libxlsxwriter puts the
    // workbook together: at its start (the filler leaving no room, or some that a part
    // outgrows; as libxlsxwriter then closes a sheet's temporary file, room comes back and
    // the part goes on after a gap), or in the middle of a large sheet's part, taking the
    // room for a few writes only, so that the part has a gap that ends in a text like the
    // one where it began. Each is caught by reading the workbook back.
    void temporaryFolderFilledWhileClosing_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason");
        const QString readBack = QStringLiteral("the workbook put together does not read back whole: ");
        // A gap between two texts leaves the XML well-formed: only the cells show it.
        const QString cells = readBack + "part 'xl/worksheets/sheet2.xml' holds ";
        QTest::newRow("no room left") << "VYT_TEST_FILL_AT_CLOSE" << "0" << readBack;
        QTest::newRow("100 KB left") << "VYT_TEST_FILL_AT_CLOSE" << "100000" << cells;
        QTest::newRow("a gap in a large sheet") << "VYT_TEST_GAP_AT_CLOSE" << "50:53" << cells;
    }
    void temporaryFolderFilledWhileClosing()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        const FullFolder temporary("16m");
        if (!temporary.isMounted())
            QSKIP(qPrintable(QStringLiteral("no file system to fill: ") + temporary.reason()));
        // A sheet large enough to be built in a temporary file, of long plain texts.
        QVERIFY(makeDatabase(path("a.db"), {"CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT)",
                                            numbers(60) + "INSERT INTO t SELECT i, printf('%.20000c', 'x') || i FROM n"}));
        QVERIFY(makeDatabase(path("b.db"), {"CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT)"}));
        QProcessEnvironment fault;
        preloadLibrary(fault, QStringLiteral(PELKO_CLOSEFAULT));
        fault.insert(variable, value);
        checkFailsInFullFolder(temporary, fault, reason);
    }

    // Each sheet written through a temporary file keeps it open until the workbook is
    // finished. The report is written however many tables differ, under the usual limit of
    // open files and under one far lower, which the program cannot raise: a table's lines
    // are all listed, or as many as the sheets the program can still keep, and the sheet
    // says so.
    void manyTables_data()
    {
        QTest::addColumn<int>("tables");    // only in DB1
        QTest::addColumn<int>("rows");      // of each of them
        QTest::addColumn<int>("openFiles"); // the limit of the child
        QTest::addColumn<bool>("hardLimit");
        QTest::newRow("1100 tables, 1024 open files") << 1100 << 0 << 1024 << false;
        QTest::newRow("small tables, 64 open files") << 200 << 20 << 64 << true;
        QTest::newRow("large tables, 64 open files") << 80 << 4000 << 64 << true;
    }
    void manyTables()
    {
        QFETCH(int, tables);
        QFETCH(int, rows);
        QFETCH(int, openFiles);
        QFETCH(bool, hardLimit);
        QStringList statements;
        for (int table = 1; table <= tables; ++table) {
            const QString name = QStringLiteral("t%1").arg(table, 4, 10, QLatin1Char('0'));
            statements << "CREATE TABLE " + name + "(a)";
            if (rows > 0)
                statements << numbers(rows) + "INSERT INTO " + name + " SELECT printf('row %d', i) FROM n";
        }
        QVERIFY(makeDatabase(path("a.db"), statements));
        QVERIFY(makeDatabase(path("b.db"), {QStringLiteral("CREATE TABLE other(b)")}));

        LimitedProcess program(static_cast<rlim_t>(openFiles), hardLimit);
        const Run run = runIn(program, arguments(path("a.db"), path("b.db")));
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err.join(QLatin1Char('\n'))));
        QCOMPARE(run.exitCode, 0);
        const XlsxReader workbook(path("report.xlsx"));
        QVERIFY2(workbook.isValid(), qPrintable(workbook.error()));
        QCOMPARE(workbook.sheetNames().size(), tables + 2);
        int complete = 0;
        int shortened = 0;
        for (int table = 1; table <= tables; ++table) {
            const QString name = QStringLiteral("t%1").arg(table, 4, 10, QLatin1Char('0'));
            const QStringList line = summaryLine(workbook, name);
            QCOMPARE(line.mid(1, 6), (QStringList{"only in DB1", "", "", "0", QString::number(rows), "0"}));
            const Rows sheet = workbook.rows(line.value(7));
            QCOMPARE(sheet.value(0), (QStringList{"Table", name}));
            if (sectionMismatch(sheet).isEmpty()) {
                ++complete;
                continue;
            }
            QCOMPARE(sheet.constLast().value(0),
                     QStringLiteral("Further lines are not listed: the workbook keeps as many large sheets as the "
                                    "system lets the program keep files open."));
            ++shortened;
        }
        QVERIFY(complete > 0);
        // Only where large sheets outnumber the files the program may keep.
        QCOMPARE(shortened > 0, rows > 1000);
    }

    // Schemas that differ while the rows are the same: the Summary's result, the table's
    // line and the schema section name what differs, with both definitions side by side,
    // and the table's own objects are listed on its sheet.
    void compareSchemas_data()
    {
        QTest::addColumn<QStringList>("db1");
        QTest::addColumn<QStringList>("db2");
        QTest::addColumn<QString>("table");   // the table whose schema differs; empty when no table's does
        QTest::addColumn<QString>("schema");  // the schema cell of its summary line
        QTest::addColumn<QString>("result");  // the Summary's result line
        QTest::addColumn<Rows>("objects");    // lines of the Summary's schema section, in order
        QTest::addColumn<Rows>("details");    // lines of the table's sheet, in order

        const QString partsTable = QStringLiteral("CREATE TABLE parts(id INTEGER PRIMARY KEY, code TEXT, price REAL)");
        const QString partsRows = QStringLiteral("INSERT INTO parts VALUES (1, 'V1', 1.5), (2, 'H2', 2.25)");
        const QStringList parts{partsTable, partsRows};
        auto partsWith = [&partsRows](const QString &definition) { return QStringList{definition, partsRows}; };
        const QString oneTable = QStringLiteral("Differences in 1 of 1 tables and in 1 schema object; "
                                                "rows added are only in DB2, rows removed only in DB1.");
        const QStringList objectsHeader{"Object", "Difference", "Definition in DB1", "Definition in DB2", "Table"};
        const QStringList detailsHeader{"What", "Difference", "In DB1", "In DB2"};

        const QString index = QStringLiteral("CREATE INDEX parts_code ON parts(code)");
        QTest::newRow("index only in DB1")
            << (parts + QStringList{index}) << parts << "parts" << "index parts_code only in DB1" << oneTable
            << Rows{{"Schema differences (1)"}, objectsHeader, {"index parts_code", "only in DB1", index, "", "parts"}}
            << Rows{{"Schema differences (1)"}, detailsHeader, {"index parts_code", "only in DB1", index, ""}};
        const QString trigger = QStringLiteral("CREATE TRIGGER parts_stamp AFTER UPDATE ON parts BEGIN SELECT 1; END");
        QTest::newRow("trigger only in DB2")
            << parts << (parts + QStringList{trigger}) << "parts" << "trigger parts_stamp only in DB2" << oneTable
            << Rows{{"trigger parts_stamp", "only in DB2", "", trigger, "parts"}}
            << Rows{{"trigger parts_stamp", "only in DB2", "", trigger}};

        const QString noTable = QStringLiteral("Differences in 0 of 1 tables and in 1 schema object; "
                                               "rows added are only in DB2, rows removed only in DB1.");
        const QString view = QStringLiteral("CREATE VIEW cheap AS SELECT code FROM parts WHERE price < 2");
        const QString otherView = QStringLiteral("CREATE VIEW cheap AS SELECT code FROM parts WHERE price < 3");
        QTest::newRow("view only in DB1")
            << (parts + QStringList{view}) << parts << QString() << QString() << noTable
            << Rows{{"Schema differences (1)"}, objectsHeader, {"view cheap", "only in DB1", view, "", "cheap"}} << Rows();
        QTest::newRow("view definition differs")
            << (parts + QStringList{view}) << (parts + QStringList{otherView}) << QString() << QString() << noTable
            << Rows{{"view cheap", "definition differs", view, otherView, "cheap"}} << Rows();
        // 1 - -1 is 2, while 1 --1 is 1 followed by a comment: the blank between the two
        // operators is not layout.
        const QString minusMinus = QStringLiteral("CREATE VIEW sums AS SELECT 1 - -1 AS n");
        const QString comment = QStringLiteral("CREATE VIEW sums AS SELECT 1 --1\n AS n");
        QTest::newRow("a blank between two operators is kept")
            << (parts + QStringList{minusMinus}) << (parts + QStringList{comment}) << QString() << QString() << noTable
            << Rows{{"view sums", "definition differs", minusMinus, comment, "sums"}} << Rows();

        // An apostrophe in a comment starts no string: the white space inside the string
        // literals after it still counts.
        const QString codes = QStringLiteral("CREATE TABLE codes(a TEXT -- the customer's code\nCHECK (a <> 'x  y'))");
        const QString otherCodes = QStringLiteral("CREATE TABLE codes(a TEXT -- the customer's code\nCHECK (a <> 'x y'))");
        QTest::newRow("apostrophe in a line comment of a table")
            << QStringList{codes} << QStringList{otherCodes} << "codes" << "definition differs"
            << QStringLiteral("Differences in 1 of 1 tables and in 1 schema object; rows added are only in DB2, rows removed only in DB1.")
            << Rows{{"table codes", "definition differs", codes, otherCodes, "codes"}}
            << Rows{{"table codes", "definition differs", codes, otherCodes}};
        const QString label = QStringLiteral("CREATE VIEW label AS SELECT -- don't\n'a  b' AS label");
        const QString otherLabel = QStringLiteral("CREATE VIEW label AS SELECT -- don't\n'a b' AS label");
        QTest::newRow("apostrophe in a line comment of a view")
            << (parts + QStringList{label}) << (parts + QStringList{otherLabel}) << QString() << QString() << noTable
            << Rows{{"view label", "definition differs", label, otherLabel, "label"}} << Rows();
        const QString rule = QStringLiteral("CREATE TRIGGER parts_rule AFTER INSERT ON parts BEGIN /* customer's rule */ "
                                            "UPDATE parts SET code = '%1' WHERE id = new.id; END");
        QTest::newRow("apostrophe in a block comment of a trigger")
            << (parts + QStringList{rule.arg("new  row")}) << (parts + QStringList{rule.arg("new row")}) << "parts"
            << "trigger parts_rule differs" << oneTable
            << Rows{{"trigger parts_rule", "definition differs", rule.arg("new  row"), rule.arg("new row"), "parts"}}
            << Rows{{"trigger parts_rule", "definition differs", rule.arg("new  row"), rule.arg("new row")}};
        // The line end that closes a comment ends it: what follows is part of the definition.
        const QString twoColumns = QStringLiteral("CREATE VIEW pair AS SELECT 1 AS a -- note\n, 2 AS b");
        const QString oneColumn = QStringLiteral("CREATE VIEW pair AS SELECT 1 AS a -- note , 2 AS b");
        QTest::newRow("a line comment ends at its line end")
            << (parts + QStringList{twoColumns}) << (parts + QStringList{oneColumn}) << QString() << QString() << noTable
            << Rows{{"view pair", "definition differs", twoColumns, oneColumn, "pair"}} << Rows();
        const QString note = QStringLiteral("CREATE VIEW noted AS SELECT 1 AS a /* %1 */");
        QTest::newRow("the text of a comment counts")
            << (parts + QStringList{note.arg("price in cents")}) << (parts + QStringList{note.arg("price in euros")})
            << QString() << QString() << noTable
            << Rows{{"view noted", "definition differs", note.arg("price in cents"), note.arg("price in euros"), "noted"}}
            << Rows();

        // Each change of a column's declaration: the definitions side by side, and what the
        // catalogue tells apart named as well.
        struct Declaration {
            const char *tag;
            QString db1;
            QString db2;
            QString part; // the table line's text after "definition differs", if any
        };
        const QList<Declaration> declarations{
            {"primary key moved to another column", partsTable,
             "CREATE TABLE parts(id INTEGER, code TEXT PRIMARY KEY, price REAL)", "primary key: (id) in DB1, (code) in DB2"},
            {"NOT NULL differs", "CREATE TABLE parts(id INTEGER PRIMARY KEY, code TEXT NOT NULL, price REAL)", partsTable,
             "column code: NOT NULL in DB1, none in DB2"},
            {"UNIQUE differs", partsTable, "CREATE TABLE parts(id INTEGER PRIMARY KEY, code TEXT UNIQUE, price REAL)",
             "UNIQUE constraints: none in DB1, (code) in DB2"},
            {"DEFAULT differs", "CREATE TABLE parts(id INTEGER PRIMARY KEY, code TEXT, price REAL DEFAULT 0)",
             "CREATE TABLE parts(id INTEGER PRIMARY KEY, code TEXT, price REAL DEFAULT 1)",
             "column price: DEFAULT 0 in DB1, DEFAULT 1 in DB2"},
            {"white space inside a quoted default is kept", "CREATE TABLE parts(id INTEGER PRIMARY KEY, code TEXT DEFAULT 'a b', price REAL)",
             "CREATE TABLE parts(id INTEGER PRIMARY KEY, code TEXT DEFAULT 'a  b', price REAL)",
             "column code: DEFAULT 'a b' in DB1, DEFAULT 'a  b' in DB2"},
            {"CHECK differs", "CREATE TABLE parts(id INTEGER PRIMARY KEY, code TEXT, price REAL CHECK (price >= 0))", partsTable, {}},
            {"COLLATE differs", partsTable, "CREATE TABLE parts(id INTEGER PRIMARY KEY, code TEXT COLLATE NOCASE, price REAL)", {}},
        };
        for (const Declaration &declaration : declarations) {
            QTest::newRow(declaration.tag)
                << partsWith(declaration.db1) << partsWith(declaration.db2) << "parts"
                << (QStringLiteral("definition differs") + (declaration.part.isEmpty() ? QString() : "; " + declaration.part))
                << oneTable << Rows{objectsHeader, {"table parts", "definition differs", declaration.db1, declaration.db2, "parts"}}
                << Rows{detailsHeader, {"table parts", "definition differs", declaration.db1, declaration.db2}};
        }

        const QString stock = QStringLiteral("CREATE TABLE stock(part INTEGER REFERENCES parts(id) ON DELETE CASCADE, qty INTEGER)");
        const QString plainStock = QStringLiteral("CREATE TABLE stock(part INTEGER REFERENCES parts(code), qty INTEGER)");
        QTest::newRow("foreign key differs")
            << (parts + QStringList{stock}) << (parts + QStringList{plainStock}) << "stock"
            << "definition differs; foreign keys: (part) REFERENCES parts(id) ON DELETE CASCADE in DB1, "
               "(part) REFERENCES parts(code) in DB2"
            << QStringLiteral("Differences in 1 of 2 tables and in 1 schema object; rows added are only in DB2, rows removed only in DB1.")
            << Rows{{"table stock", "definition differs", stock, plainStock, "stock"}}
            << Rows{{"table stock", "definition differs", stock, plainStock},
                    {"foreign keys", "differs", "(part) REFERENCES parts(id) ON DELETE CASCADE", "(part) REFERENCES parts(code)"}};
    }
    void compareSchemas()
    {
        QFETCH(QStringList, db1);
        QFETCH(QStringList, db2);
        QFETCH(QString, table);
        QFETCH(QString, schema);
        QFETCH(QString, result);
        QFETCH(Rows, objects);
        QFETCH(Rows, details);
        QVERIFY(makeDatabase(path("a.db"), db1));
        QVERIFY(makeDatabase(path("b.db"), db2));

        const Run run = compare(path("a.db"), path("b.db"));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QStringList());
        const XlsxReader workbook(path("report.xlsx"));
        QVERIFY2(workbook.isValid(), qPrintable(workbook.error()));
        const Rows summary = workbook.rows(QStringLiteral("Summary"));
        QCOMPARE(summary.value(3).value(1), result);
        QVERIFY(containsInOrder(summary, objects));

        if (table.isEmpty()) {
            // Nothing of any table differs: no table sheet, no table line names a difference.
            QCOMPARE(workbook.sheetNames(), QStringList{"Summary"});
            QCOMPARE(run.out.filter(QStringLiteral(": no differences")).size(), run.out.size() - 2);
            return;
        }
        const QStringList progress = run.out.filter(QStringLiteral("] table ") + table + QLatin1Char(':'));
        QCOMPARE(progress.size(), 1);
        QVERIFY2(progress.constFirst().contains(QStringLiteral(": schema differences: ")), qPrintable(progress.constFirst()));
        const QStringList line = summaryLine(workbook, table);
        QCOMPARE(line.mid(4, 3), (QStringList{"0", "0", "0"})); // the rows are the same
        QCOMPARE(line.value(8), schema);
        const QString sheet = line.value(7);
        QVERIFY(workbook.sheetNames().contains(sheet));
        QCOMPARE(workbook.rows(sheet).value(0).value(1), table);
        QVERIFY2(containsInOrder(workbook.rows(sheet), details), qPrintable(sheet));
    }

    void equalDatabases_data()
    {
        QTest::addColumn<QStringList>("db1");
        QTest::addColumn<QStringList>("db2");
        QTest::addColumn<bool>("sameFile");
        QTest::addColumn<int>("tables");

        const QStringList schema{"CREATE TABLE parts(id INTEGER PRIMARY KEY, name TEXT, price REAL)",
                                 "CREATE TABLE log(msg TEXT, n INTEGER)"};
        QTest::newRow("same rows in another order")
            << (schema + QStringList{"INSERT INTO parts VALUES (1, 'valve', 1.5), (2, NULL, 2)", "INSERT INTO log VALUES ('a', 1), ('a', 1), (NULL, 2)"})
            << (schema + QStringList{"INSERT INTO log VALUES (NULL, 2), ('a', 1), ('a', 1)", "INSERT INTO parts VALUES (2, NULL, 2), (1, 'valve', 1.5)"})
            << false << 2;
        QTest::newRow("one file twice") << (schema + QStringList{"INSERT INTO parts VALUES (1, 'valve', 1.5)"})
                                        << QStringList() << true << 2;
        QTest::newRow("no tables") << QStringList() << QStringList() << false << 0;
        QTest::newRow("white space only in the definitions")
            << QStringList{"CREATE TABLE parts(id INTEGER PRIMARY KEY, name TEXT DEFAULT 'a b', price REAL CHECK(price>=0))",
                           "CREATE INDEX parts_name ON parts(name)",
                           "CREATE VIEW cheap AS SELECT name FROM parts WHERE price<1 AND name<>'x  y'"}
            << QStringList{"CREATE TABLE parts (\n  id INTEGER  PRIMARY KEY,\n  name TEXT DEFAULT 'a b',\n  price REAL CHECK ( price >= 0 )\n)",
                           "CREATE INDEX parts_name ON parts ( name )",
                           "CREATE VIEW cheap AS\n    SELECT name\n    FROM parts\n    WHERE price < 1\n      AND name <> 'x  y'"}
            << false << 1;
        QTest::newRow("white space after a comment with an apostrophe")
            << QStringList{"CREATE TABLE pairs(a, -- don't\nb)"} << QStringList{"CREATE TABLE pairs(a, -- don't\nb  )"}
            << false << 1;
        QTest::newRow("white space inside comments, line ends")
            << QStringList{"CREATE TABLE pairs(a, /* the  first */ b -- the second\n)"}
            << QStringList{"CREATE TABLE pairs(a,/*the first*/b  --  the second  \r\n  )"} << false << 1;
        // The virtual table is compared by its definition and rows; the tables that keep its
        // index are not listed, although their content differs with the order of insertion.
        const QString docs = QStringLiteral("CREATE VIRTUAL TABLE docs USING fts5(title, body)");
        QTest::newRow("full-text table with the same rows")
            << QStringList{docs, "INSERT INTO docs VALUES ('valve', 'brass valve'), ('hose', 'rubber hose')"}
            << QStringList{docs, "INSERT INTO docs VALUES ('hose', 'rubber hose')", "INSERT INTO docs VALUES ('valve', 'brass valve')"}
            << false << 1;
    }
    void equalDatabases()
    {
        QFETCH(QStringList, db1);
        QFETCH(QStringList, db2);
        QFETCH(bool, sameFile);
        QFETCH(int, tables);
        QVERIFY(makeDatabase(path("a.db"), db1));
        QVERIFY(makeDatabase(path("b.db"), db2));
        QVERIFY(writeFile(QStringLiteral("report.xlsx"), "an earlier report"));

        const Run run = compare(path("a.db"), path(sameFile ? "a.db" : "b.db"));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QStringList());
        QCOMPARE(run.out.filter(QRegularExpression(QStringLiteral("^\\[\\d+/\\d+\\] table .*: no differences$"))).size(), tables);

        const XlsxReader workbook(path("report.xlsx"));
        QVERIFY2(workbook.isValid(), qPrintable(workbook.error()));
        QCOMPARE(workbook.sheetNames(), QStringList{"Summary"});
        const Rows summary = workbook.rows(QStringLiteral("Summary"));
        QCOMPARE(summary.value(3).mid(0, 2),
                 (QStringList{"Result", "No differences: both databases hold the same tables with the same columns and rows."}));
        QCOMPARE(summary.size(), 6 + tables);
        for (int row = 6; row < summary.size(); ++row)
            QCOMPARE(summary[row].mid(1, 7), (QStringList{"in both", summary[row][2], "none", "0", "0", "0"}));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.db", "b.db", "report.xlsx"}));
    }

    void sheetNamesValidAndUnique()
    {
        const QStringList names{"a/b:c*?[x]\\", "Summary", "HISTORY", "'quoted'", "",
                                "refrigerant_charge_values_per_compressor_A", "refrigerant_charge_values_per_compressor_B",
                                QStringLiteral("K\u00e4ltemittel_\u00dcbersicht_f\u00fcr_alle_Ger\u00e4tevarianten"),
                                // 40 UTF-16 units, as a sheet name counts them
                                QString::fromUtf8("\xF0\x9F\x98\x80").repeated(20),
                                // the same ignoring case, which Excel does for every letter
                                QStringLiteral("\u00c4"), QStringLiteral("\u00e4"),
                                QStringLiteral("\u00e4\u00f6\u00fc").repeated(12), QStringLiteral("\u00c4\u00d6\u00dc").repeated(12),
                                QStringLiteral("\u03a3\u03c4\u03bf\u03ba"), QStringLiteral("\u03c3\u03c4\u03bf\u03ba"),
                                QStringLiteral("\u0416\u0443\u0440\u043d\u0430\u043b"), QStringLiteral("\u0436\u0443\u0440\u043d\u0430\u043b")};
        QStringList statements;
        for (const QString &name : names) {
            const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
            statements << "CREATE TABLE " + quoted + "(x)" << "INSERT INTO " + quoted + " VALUES (1)";
        }
        QVERIFY(makeDatabase(path("a.db"), {}));
        QVERIFY(makeDatabase(path("b.db"), statements));

        const Run run = compare(path("a.db"), path("b.db"));
        QCOMPARE(run.exitCode, 0);
        const XlsxReader workbook(path("report.xlsx"));
        QVERIFY2(workbook.isValid(), qPrintable(workbook.error()));
        const QStringList sheets = workbook.sheetNames();
        QCOMPARE(sheets.size(), names.size() + 1);
        QSet<QString> folded;
        for (const QString &sheet : sheets) {
            QVERIFY2(!sheet.isEmpty() && sheet.size() <= 31, qPrintable(sheet));
            QVERIFY2(!sheet.contains(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\']"))), qPrintable(sheet));
            QVERIFY(sheet.compare(QStringLiteral("history"), Qt::CaseInsensitive) != 0);
            folded.insert(sheet.toCaseFolded());
        }
        QCOMPARE(folded.size(), sheets.size());
        for (const QString &name : names) {
            const QString sheet = summaryLine(workbook, name).value(7);
            QVERIFY2(sheets.contains(sheet) && sheet != QLatin1String("Summary"), qPrintable(name));
            QCOMPARE(workbook.rows(sheet).value(0).value(0), QStringLiteral("Table"));
            QCOMPARE(workbook.rows(sheet).value(0).value(1), name);
        }
    }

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

    // The runner ends an earlier run with SIGTERM when a new one starts: a run ended while
    // it writes its workbook leaves neither a temporary file nor a changed report.
    void terminatedWhileWriting()
    {
        QVERIFY(makeDatabase(path("a.db"), {}));
        QVERIFY(makeDatabase(path("b.db"), {"CREATE TABLE many(i INTEGER)",
                                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600000) "
                                            "INSERT INTO many SELECT i FROM n"}));
        QVERIFY(writeFile(QStringLiteral("report.xlsx"), "an earlier report"));
        const QMap<QString, QByteArray> before = snapshot();

        QProcess program;
        program.start(QStringLiteral(VYT_DBCOMPARE), {"-d", path("a.db"), "-c", path("b.db"), "-o", path("report.xlsx")});
        QByteArray output;
        while (!output.contains("] table many:") && program.waitForReadyRead(30000))
            output += program.readAllStandardOutput();
        QVERIFY2(output.contains("] table many:"), output.constData());
        QTRY_VERIFY_WITH_TIMEOUT(writesReportIn(program.processId(), m_dir->path(), QStringLiteral("report.xlsx")), 5000);
        QCOMPARE(program.state(), QProcess::Running);

        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        QCOMPARE(snapshot(), before);
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        const QStringList good{"-d", "@a", "-c", "@b", "-o", "@report"};
        auto with = [&good](int index, const QString &value) {
            QStringList arguments = good;
            arguments[index] = value;
            return arguments;
        };
        QTest::newRow("DB1 missing") << with(1, "@missing") << 2 << "DB1 '@missing' does not exist";
        QTest::newRow("DB2 missing") << with(3, "@missing") << 2 << "DB2 '@missing' does not exist";
        QTest::newRow("DB1 is a folder") << with(1, "@dir") << 2 << "is a folder, not a database file";
        QTest::newRow("DB1 not a database") << with(1, "@text") << 3 << "DB1 '@text' is not an SQLite database";
        QTest::newRow("DB2 not a database") << with(3, "@text") << 3 << "DB2 '@text' is not an SQLite database";
        QTest::newRow("damaged table") << with(1, "@damaged") << 5 << "table 'parts' in DB1 cannot be read";
        QTest::newRow("report folder missing") << with(5, "@dir/none/report.xlsx") << 4 << "its folder '@dir/none' does not exist";
        QTest::newRow("report is a folder") << with(5, "@dir") << 4 << "cannot be written: it is a folder";
        QTest::newRow("report cannot be created") << with(5, "/proc/pelko-report.xlsx") << 4
                                                  << "the report '/proc/pelko-report.xlsx' cannot be written";
        QTest::newRow("report is DB2") << with(5, "@b") << 1 << "is one of the databases to compare";
        QTest::newRow("no arguments") << QStringList() << 1 << "option -d is missing";
        QTest::newRow("report option missing") << QStringList(good.mid(0, 4)) << 1 << "option -o is missing";
        QTest::newRow("option without path") << QStringList(good.mid(0, 5)) << 1 << "option -o needs a path";
        QTest::newRow("empty path") << with(3, "") << 1 << "option -c has an empty path";
        QTest::newRow("unknown option") << (good + QStringList{"-x"}) << 1 << "unknown argument '-x'";
        QTest::newRow("option twice") << (good + QStringList{"-d", "@a"}) << 1 << "option -d given twice";
    }
    void failures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QVERIFY(makeDatabase(path("a.db"), parts("(1, 'valve', 1.5)")));
        QVERIFY(makeDatabase(path("b.db"), parts("(1, 'valve', 1.75)")));
        // A table over many pages whose root page is then overwritten: the schema reads,
        // the rows do not.
        QVERIFY(makeDatabase(path("damaged.db"), QStringList{"PRAGMA page_size = 4096"} + parts("(1, 'valve', 1.5)")
                                                     + QStringList{"WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                                                                   "INSERT INTO parts SELECT i, printf('%.500c', 'x'), 0 FROM n"}));
        QFile damaged(path("damaged.db"));
        QVERIFY(damaged.open(QIODevice::ReadWrite) && damaged.seek(4096));
        damaged.write(QByteArray(4096, '\xff'));
        damaged.close();
        QVERIFY(writeFile(QStringLiteral("notes.txt"), "These are notes, not a database.\n"));
        QVERIFY(writeFile(QStringLiteral("report.xlsx"), "an earlier report"));

        const QList<QPair<QString, QString>> placeholders{
            {"@missing", path("missing.db")}, {"@damaged", path("damaged.db")}, {"@report", path("report.xlsx")},
            {"@text", path("notes.txt")}, {"@dir", m_dir->path()}, {"@a", path("a.db")}, {"@b", path("b.db")}};
        for (const auto &placeholder : placeholders) {
            arguments.replaceInStrings(placeholder.first, placeholder.second);
            message.replace(placeholder.first, placeholder.second);
        }
        const QMap<QString, QByteArray> before = snapshot();

        const Run run = runProgram(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.err.size(), 1);
        QVERIFY2(run.err.constFirst().startsWith(QStringLiteral("vyt-dbcompare: ")), qPrintable(run.err.constFirst()));
        QVERIFY2(run.err.constFirst().contains(message), qPrintable(run.err.constFirst()));
        QVERIFY(run.out.filter(QStringLiteral("Report written")).isEmpty());
        QCOMPARE(snapshot(), before); // no report, no temporary file, the earlier report as it was
    }
};

QTEST_GUILESS_MAIN(TestVytDbCompare)
#include "tst_vytdbcompare.moc"
