/*
 * Qt Test cases that build two databases from lists of SQL statements, run the comparison program
 * on them, and check both its printed progress and the report.xlsx workbook it writes. Each data
 * function pairs the statements for DB1 and DB2 with the texts the report must hold; each test
 * function first makes a.db and b.db, then calls compare, and only then reads the workbook.
 * compareSchemas covers definitions that differ while the rows match, and checks the Summary's
 * result and schema section plus, when a table owns the change, its summary line and sheet.
 * equalDatabases covers pairs that must count as the same, including definitions that differ only
 * in layout, and checks that no files besides the two databases and the report are left behind.
 */
#include "dbcomparetestcase.h"

#include <QDir>

// The comparison program on schemas: what differs in the definitions of tables and their
// objects and how the workbook shows it, and databases that hold the same.
class TestVytDbCompareSchema : public DbCompareTestCase
{
    Q_OBJECT

private Q_SLOTS:
    // Schemas that differ while the rows are the same: the Summary's result, the table's
    // line and the schema section name what differs, with both definitions side by side,
    // and the table's own objects are listed on its sheet.
    void compareSchemas_data()
    {
        // Each list is run statement by statement to build one database file.
        QTest::addColumn<QStringList>("db1");
        QTest::addColumn<QStringList>("db2");
        QTest::addColumn<QString>("table");   // the table whose schema differs; empty when no table's does
        QTest::addColumn<QString>("schema");  // the schema cell of its summary line
        QTest::addColumn<QString>("result");  // the Summary's result line
        // The index case gives the heading and header before the object line, while most later
        // cases give only the object line; either way containsInOrder must find these lines in
        // this order.
        QTest::addColumn<Rows>("objects");    // lines of the Summary's schema section, in order
        QTest::addColumn<Rows>("details");    // lines of the table's sheet, in order

        // The base definition: the declaration cases keep it on one side, so exactly one clause
        // differs.
        const QString partsTable = QStringLiteral("CREATE TABLE parts(id INTEGER PRIMARY KEY, code TEXT, price REAL)");
        const QString partsRows = QStringLiteral("INSERT INTO parts VALUES (1, 'V1', 1.5), (2, 'H2', 2.25)");
        const QStringList parts{partsTable, partsRows};
        // Keeps the rows identical on both sides, so any difference the program reports comes from
        // the schema alone.
        auto partsWith = [&partsRows](const QString &definition) { return QStringList{definition, partsRows}; };
        // Expected when the differing object belongs to parts, the only table.
        const QString oneTable = QStringLiteral("Differences in 1 of 1 tables and in 1 schema object; "
                                                "rows added are only in DB2, rows removed only in DB1.");
        const QStringList objectsHeader{"Object", "Difference", "Definition in DB1", "Definition in DB2", "Table"};
        const QStringList detailsHeader{"What", "Difference", "In DB1", "In DB2"};

        // The index exists only in DB1, so its DB2 cell is empty and its Table column names parts,
        // the table that owns it.
        const QString index = QStringLiteral("CREATE INDEX parts_code ON parts(code)");
        QTest::newRow("index only in DB1")
            << (parts + QStringList{index}) << parts << "parts" << "index parts_code only in DB1" << oneTable
            << Rows{{"Schema differences (1)"}, objectsHeader, {"index parts_code", "only in DB1", index, "", "parts"}}
            << Rows{{"Schema differences (1)"}, detailsHeader, {"index parts_code", "only in DB1", index, ""}};
        // The mirror case: the trigger exists only in DB2, so the DB1 cell is empty.
        const QString trigger = QStringLiteral("CREATE TRIGGER parts_stamp AFTER UPDATE ON parts BEGIN SELECT 1; END");
        QTest::newRow("trigger only in DB2")
            << parts << (parts + QStringList{trigger}) << "parts" << "trigger parts_stamp only in DB2" << oneTable
            << Rows{{"trigger parts_stamp", "only in DB2", "", trigger, "parts"}}
            << Rows{{"trigger parts_stamp", "only in DB2", "", trigger}};

        // Views belong to no table: 0 of 1 tables differ, yet 1 schema object does, and the Table
        // column holds the view's own name.
        const QString noTable = QStringLiteral("Differences in 0 of 1 tables and in 1 schema object; "
                                               "rows added are only in DB2, rows removed only in DB1.");
        const QString view = QStringLiteral("CREATE VIEW cheap AS SELECT code FROM parts WHERE price < 2");
        const QString otherView = QStringLiteral("CREATE VIEW cheap AS SELECT code FROM parts WHERE price < 3");
        // An empty table and schema send compareSchemas down its no-sheet branch, and the details
        // stay empty.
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
        // Both views yield one column n, yet their texts differ in one blank, and that blank must
        // make the definitions differ.
        QTest::newRow("a blank between two operators is kept")
            << (parts + QStringList{minusMinus}) << (parts + QStringList{comment}) << QString() << QString() << noTable
            << Rows{{"view sums", "definition differs", minusMinus, comment, "sums"}} << Rows();

        // An apostrophe in a comment starts no string: the white space inside the string
        // literals after it still counts.
        const QString codes = QStringLiteral("CREATE TABLE codes(a TEXT -- the customer's code\nCHECK (a <> 'x  y'))");
        // The two differ only in one blank against two inside 'x  y'. If the apostrophe in
        // "customer's" opened a string, the literal would be read as lying outside one, its blanks
        // would be collapsed, and the two tables would wrongly count as equal.
        const QString otherCodes = QStringLiteral("CREATE TABLE codes(a TEXT -- the customer's code\nCHECK (a <> 'x y'))");
        // codes is the only table in either database, so the result names 1 of 1 tables.
        QTest::newRow("apostrophe in a line comment of a table")
            << QStringList{codes} << QStringList{otherCodes} << "codes" << "definition differs"
            << QStringLiteral("Differences in 1 of 1 tables and in 1 schema object; rows added are only in DB2, rows removed only in DB1.")
            << Rows{{"table codes", "definition differs", codes, otherCodes, "codes"}}
            << Rows{{"table codes", "definition differs", codes, otherCodes}};
        // The same trap in a view: the apostrophe in "don't" must not hide the blanks inside 'a
        // b'.
        const QString label = QStringLiteral("CREATE VIEW label AS SELECT -- don't\n'a  b' AS label");
        const QString otherLabel = QStringLiteral("CREATE VIEW label AS SELECT -- don't\n'a b' AS label");
        QTest::newRow("apostrophe in a line comment of a view")
            << (parts + QStringList{label}) << (parts + QStringList{otherLabel}) << QString() << QString() << noTable
            << Rows{{"view label", "definition differs", label, otherLabel, "label"}} << Rows();
        // %1 is filled by QString::arg with "new  row" or "new row", so the sides differ only
        // inside a string literal that follows a block comment holding an apostrophe.
        const QString rule = QStringLiteral("CREATE TRIGGER parts_rule AFTER INSERT ON parts BEGIN /* customer's rule */ "
                                            "UPDATE parts SET code = '%1' WHERE id = new.id; END");
        // The trigger belongs to parts, so the table's summary line and sheet are checked as well.
        QTest::newRow("apostrophe in a block comment of a trigger")
            << (parts + QStringList{rule.arg("new  row")}) << (parts + QStringList{rule.arg("new row")}) << "parts"
            << "trigger parts_rule differs" << oneTable
            << Rows{{"trigger parts_rule", "definition differs", rule.arg("new  row"), rule.arg("new row"), "parts"}}
            << Rows{{"trigger parts_rule", "definition differs", rule.arg("new  row"), rule.arg("new row")}};
        // The line end that closes a comment ends it: what follows is part of the definition.
        const QString twoColumns = QStringLiteral("CREATE VIEW pair AS SELECT 1 AS a -- note\n, 2 AS b");
        // Here ", 2 AS b" lies inside the comment, so only the line end in twoColumns tells the
        // two views apart.
        const QString oneColumn = QStringLiteral("CREATE VIEW pair AS SELECT 1 AS a -- note , 2 AS b");
        QTest::newRow("a line comment ends at its line end")
            << (parts + QStringList{twoColumns}) << (parts + QStringList{oneColumn}) << QString() << QString() << noTable
            << Rows{{"view pair", "definition differs", twoColumns, oneColumn, "pair"}} << Rows();
        // The sides differ only in the comment's words, which must still make the definitions
        // differ.
        const QString note = QStringLiteral("CREATE VIEW noted AS SELECT 1 AS a /* %1 */");
        QTest::newRow("the text of a comment counts")
            << (parts + QStringList{note.arg("price in cents")}) << (parts + QStringList{note.arg("price in euros")})
            << QString() << QString() << noTable
            << Rows{{"view noted", "definition differs", note.arg("price in cents"), note.arg("price in euros"), "noted"}}
            << Rows();

        // Each change of a column's declaration: the definitions side by side, and what the
        // catalogue tells apart named as well.
        struct Declaration {
            // Used as the name of the data row.
            const char *tag;
            QString db1;
            QString db2;
            // For example the NOT NULL case expects "definition differs; column code: NOT NULL in
            // DB1, none in DB2"; the CHECK and COLLATE cases give {}, so their cell is just
            // "definition differs".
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
        // Adds one row per declaration, each with the same rows on both sides; both expected
        // tables start with their header line.
        for (const Declaration &declaration : declarations) {
            QTest::newRow(declaration.tag)
                << partsWith(declaration.db1) << partsWith(declaration.db2) << "parts"
                << (QStringLiteral("definition differs") + (declaration.part.isEmpty() ? QString() : "; " + declaration.part))
                << oneTable << Rows{objectsHeader, {"table parts", "definition differs", declaration.db1, declaration.db2, "parts"}}
                << Rows{detailsHeader, {"table parts", "definition differs", declaration.db1, declaration.db2}};
        }

        // A second table whose reference differs in both target column and ON DELETE action, so
        // the result names 1 of 2 tables.
        const QString stock = QStringLiteral("CREATE TABLE stock(part INTEGER REFERENCES parts(id) ON DELETE CASCADE, qty INTEGER)");
        const QString plainStock = QStringLiteral("CREATE TABLE stock(part INTEGER REFERENCES parts(code), qty INTEGER)");
        // Besides the object line, the stock sheet must hold a separate foreign keys line giving
        // both clauses.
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
        // Each database must be built before compare runs; a failed build stops the case here.
        QVERIFY(makeDatabase(path("a.db"), db1));
        QVERIFY(makeDatabase(path("b.db"), db2));

        const Run run = compare(path("a.db"), path("b.db"));
        // Exit code 0 is expected even though differences exist, so in these cases the code does
        // not signal differences.
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QStringList());
        const XlsxReader workbook(path("report.xlsx"));
        QVERIFY2(workbook.isValid(), qPrintable(workbook.error()));
        const Rows summary = workbook.rows(QStringLiteral("Summary"));
        // Row 3, column 1 holds the result text; value() gives an empty string for a missing row
        // or cell, so a short sheet fails the compare instead of reading out of range.
        QCOMPARE(summary.value(3).value(1), result);
        QVERIFY(containsInOrder(summary, objects));

        if (table.isEmpty()) {
            // Nothing of any table differs: no table sheet, no table line names a difference.
            QCOMPARE(workbook.sheetNames(), QStringList{"Summary"});
            // Every output line but two must contain ": no differences"; with one table and three
            // lines of output, exactly one must match.
            QCOMPARE(run.out.filter(QStringLiteral(": no differences")).size(), run.out.size() - 2);
            return;
        }
        // Exactly one progress line must name the table, and it must report schema differences.
        const QStringList progress = run.out.filter(QStringLiteral("] table ") + table + QLatin1Char(':'));
        QCOMPARE(progress.size(), 1);
        QVERIFY2(progress.constFirst().contains(QStringLiteral(": schema differences: ")), qPrintable(progress.constFirst()));
        // On the table's summary line, columns 4 to 6 hold the three row counts, column 7 the name
        // of its sheet and column 8 the schema cell.
        const QStringList line = summaryLine(workbook, table);
        QCOMPARE(line.mid(4, 3), (QStringList{"0", "0", "0"})); // the rows are the same
        QCOMPARE(line.value(8), schema);
        const QString sheet = line.value(7);
        QVERIFY(workbook.sheetNames().contains(sheet));
        // The sheet's first row names the table in column 1.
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
        // Duplicate rows ('a', 1) and NULL values are inserted in another order and must still
        // match.
        QTest::newRow("same rows in another order")
            << (schema + QStringList{"INSERT INTO parts VALUES (1, 'valve', 1.5), (2, NULL, 2)", "INSERT INTO log VALUES ('a', 1), ('a', 1), (NULL, 2)"})
            << (schema + QStringList{"INSERT INTO log VALUES (NULL, 2), ('a', 1), ('a', 1)", "INSERT INTO parts VALUES (2, NULL, 2), (1, 'valve', 1.5)"})
            << false << 2;
        // The second list is empty because sameFile makes compare read a.db twice; b.db is still
        // built, holding nothing.
        QTest::newRow("one file twice") << (schema + QStringList{"INSERT INTO parts VALUES (1, 'valve', 1.5)"})
                                        << QStringList() << true << 2;
        // No tables means no progress lines and a Summary of exactly six rows.
        QTest::newRow("no tables") << QStringList() << QStringList() << false << 0;
        // Only blanks and line ends outside string literals differ; 'x  y' is the same on both
        // sides, so the pair must count as equal.
        QTest::newRow("white space only in the definitions")
            << QStringList{"CREATE TABLE parts(id INTEGER PRIMARY KEY, name TEXT DEFAULT 'a b', price REAL CHECK(price>=0))",
                           "CREATE INDEX parts_name ON parts(name)",
                           "CREATE VIEW cheap AS SELECT name FROM parts WHERE price<1 AND name<>'x  y'"}
            << QStringList{"CREATE TABLE parts (\n  id INTEGER  PRIMARY KEY,\n  name TEXT DEFAULT 'a b',\n  price REAL CHECK ( price>=0 )\n)",
                           "CREATE INDEX parts_name ON parts ( name )",
                           "CREATE VIEW cheap AS\n    SELECT name\n    FROM parts\n    WHERE price < 1\n      AND name <> 'x  y'"}
            << false << 1;
        // The blanks after b come after a line comment with an apostrophe and must still count as
        // layout.
        QTest::newRow("white space after a comment with an apostrophe")
            << QStringList{"CREATE TABLE pairs(a, -- don't\nb)"} << QStringList{"CREATE TABLE pairs(a, -- don't\nb  )"}
            << false << 1;
        // Blanks inside comments and a CRLF line end count as layout, while a change in the words
        // of a comment counts as a difference.
        QTest::newRow("white space inside comments, line ends")
            << QStringList{"CREATE TABLE pairs(a, /* the  first */ b -- the second\n)"}
            << QStringList{"CREATE TABLE pairs(a,/*the first*/b  --  the second  \r\n  )"} << false << 1;
        // The virtual table is compared by its definition and rows; the tables that keep its
        // index are not listed, although their content differs with the order of insertion.
        const QString docs = QStringLiteral("CREATE VIRTUAL TABLE docs USING fts5(title, body)");
        // The rows go in through one statement in DB1 and through two in DB2, in the opposite
        // order.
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
        // A non-workbook file already sits at report.xlsx; the later isValid check passes only if
        // the run replaces it.
        QVERIFY(writeFile(QStringLiteral("report.xlsx"), "an earlier report"));

        const Run run = compare(path("a.db"), path(sameFile ? "a.db" : "b.db"));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QStringList());
        // Each table must print exactly one progress line of the form "[i/n] table name: no
        // differences", matched from start to end.
        QCOMPARE(run.out.filter(QRegularExpression(QStringLiteral("^\\[\\d+/\\d+\\] table .*: no differences$"))).size(), tables);

        const XlsxReader workbook(path("report.xlsx"));
        QVERIFY2(workbook.isValid(), qPrintable(workbook.error()));
        QCOMPARE(workbook.sheetNames(), QStringList{"Summary"});
        const Rows summary = workbook.rows(QStringLiteral("Summary"));
        // Only the first two cells of row 3 are checked.
        QCOMPARE(summary.value(3).mid(0, 2),
                 (QStringList{"Result", "No differences: both databases hold the same tables with the same columns and rows."}));
        // Six rows come before the table lines; with two tables the Summary has eight rows, and
        // rows 6 and 7 are the tables.
        QCOMPARE(summary.size(), 6 + tables);
        for (int row = 6; row < summary.size(); ++row)
            QCOMPARE(summary[row].mid(1, 7), (QStringList{"in both", summary[row][2], "none", "0", "0", "0"}));
        // Hidden files are listed too, so any file left beside the two databases and the report
        // fails this compare; QDir lists names in name order by default.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.db", "b.db", "report.xlsx"}));
    }
};

// Builds main without a GUI application; the moc include is needed because the Q_OBJECT class is
// declared in this source file.
QTEST_GUILESS_MAIN(TestVytDbCompareSchema)
#include "tst_vytdbcompare_schema.moc"
