#include "xlsxreader.h"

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
        bool ok;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(file);
            ok = db.open();
            for (const QString &statement : statements) {
                QSqlQuery query(db);
                if (!query.exec(statement)) {
                    qWarning() << statement << query.lastError().text();
                    ok = false;
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
        return ok;
    }

    static Run runProgram(const QStringList &arguments)
    {
        QProcess program;
        program.start(QStringLiteral(VYT_DBCOMPARE), arguments);
        Run run;
        if (program.waitForFinished(60000) && program.exitStatus() == QProcess::NormalExit)
            run.exitCode = program.exitCode();
        run.out = QString::fromUtf8(program.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        run.err = QString::fromUtf8(program.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return run;
    }

    Run compare(const QString &db1, const QString &db2)
    {
        return runProgram({QStringLiteral("-d"), db1, QStringLiteral("-c"), db2, QStringLiteral("-o"), path(QStringLiteral("report.xlsx"))});
    }

    // Every file in the test folder with a digest of its content.
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> files;
        const QFileInfoList entries = QDir(m_dir->path()).entryInfoList(QDir::Files | QDir::Hidden);
        for (const QFileInfo &info : entries) {
            QFile file(info.filePath());
            file.open(QIODevice::ReadOnly);
            files.insert(info.fileName(), QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
        }
        return files;
    }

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
                    {"id=3", "v", QStringLiteral("A\uFFFDB"), "AB"}, {"id=4", "v", "1 (integer)", "1 (text)"}};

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
                    {"k=1", "k", "1", "1.0"}, {"k=a", "v", "a", "A"}, {"Rows removed: only in DB1 (1)"}, {"k", "v"},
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
        QTest::newRow("no primary key: an integer and a real of the same amount are different rows")
            << QStringList{pairs, "INSERT INTO pairs VALUES (1, 'a'), (1.0, 'a'), (1, 'a')"}
            << QStringList{pairs, "INSERT INTO pairs VALUES (1.0, 'a'), (1, 'a'), (1.0, 'a')"} << "pairs"
            << QStringList{"in both", "whole row (no primary key)", "none", "1", "1", "0"}
            << Rows{{"Rows removed: only in DB1 (1)"}, {"x", "y"}, {"1", "a"}, {"Rows added: only in DB2 (1)"},
                    {"x", "y"}, {"1.0", "a"}};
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
                                QStringLiteral("K\u00e4ltemittel_\u00dcbersicht_f\u00fcr_alle_Ger\u00e4tevarianten")};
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
            folded.insert(sheet.toLower());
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
        const QStringList temporaryFilter{QStringLiteral("report.xlsx.*.tmp")};
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(m_dir->path()).entryList(temporaryFilter, QDir::Files).isEmpty(), 5000);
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
