/*
 * Runs the comparison program on SQLite files made for each test and checks its exit code, output,
 * Summary line and table sheets. compareTables checks fixed expected lines for cases of keys,
 * storage classes and names, and that the files are left untouched. valuesReadBack and
 * keylessRowsReadBack check how single values read back and which cell type they get.
 * listedRowsAsSqliteHoldsThem compares the listed rows with what SqliteView works out with SQL on
 * the two files attached together, and realsAsSqliteWritesThem compares a real with the text
 * SQLite makes of it.
 */
#include "dbcomparetestcase.h"

#include <algorithm>

#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>

// Needed so the cell type can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(XlsxReader::CellType)

// The comparison program run as a child process on SQLite files made here: what it finds
// in the rows and columns of tables, and how the workbook shows the values.
class TestVytDbCompare : public DbCompareTestCase
{
    Q_OBJECT

    // A value as the tests compare it: a number by its amount, NULL and a blob as the
    // workbook shows them, a text as it is.
    static QString comparable(const QVariant &value)
    {
        // NULL gets the text the workbook shows for it, so a NULL and a text reading "NULL"
        // compare alike here.
        if (value.isNull())
            return QStringLiteral("NULL");
        // Integers and reals both go through a double, so integer 1 and real 1.0 both become "1",
        // as a number cell does.
        if (value.type() == QVariant::LongLong || value.type() == QVariant::Double)
            return QString::number(value.toDouble(), 'g', 17);
        // A blob as an upper-case hex literal, as in the expected x'0102'.
        if (value.type() == QVariant::ByteArray)
            return "x'" + QString::fromLatin1(value.toByteArray().toHex().toUpper()) + "'";
        return value.toString();
    }
    static QString comparable(const XlsxReader::Cell &cell)
    {
        // A number cell goes through the same 17-digit form as the SQL side, so a cell reading
        // "2.25" compares equal to the real 2.25.
        return cell.type == XlsxReader::CellType::Number ? QString::number(cell.text.toDouble(), 'g', 17) : cell.text;
    }

    // The lines of a sheet's section whose heading starts so, sorted, each as its comparable
    // values: the lines from below its column headings to the next empty line.
    static QVector<QStringList> section(const XlsxReader::CellRows &rows, const QString &heading)
    {
        QVector<QStringList> lines;
        int row = 0;
        // The first row whose first cell starts with the heading; if none does, row passes the end
        // and the result is empty.
        while (row < rows.size() && !rows[row].value(0).text.startsWith(heading))
            ++row;
        // Skips the heading and the column headings, and stops at an empty row or one with an
        // empty first cell.
        for (row += 2; row < rows.size() && !rows[row].isEmpty() && !rows[row].value(0).text.isEmpty(); ++row) {
            QStringList line;
            for (const XlsxReader::Cell &cell : rows[row])
                line << comparable(cell);
            lines << line;
        }
        // Sorted so that the comparison ignores the order the workbook lists lines in.
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // What SQLite itself holds in table t of two files, each value compared exactly (by
    // quote(), which keeps the storage class and all the bytes): the rows of each without
    // a match in the other, matched by the key columns or by all; with a key, the changed
    // values as the program lists them (key, column, both values). Each list sorted.
    struct SqliteView {
        // Whole rows of the first file with no match in the second.
        QVector<QStringList> removed;
        // Whole rows of the second file with no match in the first.
        QVector<QStringList> added;
        // Lines of key text, column name, value in the first file, value in the second.
        QVector<QStringList> changed;
        // Distinct key texts among the changed values.
        int changedRows = 0;
        // False when opening, attaching or any query failed.
        bool read = false;

        // The inner braces drop the QSqlDatabase copy before removeDatabase, which otherwise finds
        // the connection still in use; the && chain stops at the first failure.
        SqliteView(const QString &db1, const QString &db2, const QStringList &key)
        {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("view"));
                db.setDatabaseName(db1);
                read = db.open() && QSqlQuery(db).exec("ATTACH '" + db2 + "' AS other") && readTables(db, key);
            }
            QSqlDatabase::removeDatabase(QStringLiteral("view"));
        }

    private:
        static QStringList columns(QSqlDatabase &db)
        {
            QStringList names;
            // The column names in their declared order (cid).
            QSqlQuery query(QStringLiteral("SELECT name FROM pragma_table_info('t') ORDER BY cid"), db);
            while (query.next())
                names << query.value(0).toString();
            return names;
        }
        // quote() keeps the storage class, so 1, 1.0 and '1' differ, and a NULL matches a NULL,
        // which a plain = would not; the key {"k"} gives "quote(x.k) = quote(y.k)".
        static QString matching(const QStringList &names)
        {
            QStringList terms;
            for (const QString &name : names)
                terms << QStringLiteral("quote(x.%1) = quote(y.%1)").arg(name);
            return terms.join(QStringLiteral(" AND "));
        }
        static QVector<QStringList> lines(QSqlDatabase &db, const QString &sql, int count, bool &ok)
        {
            QVector<QStringList> found;
            QSqlQuery query(db);
            // Once ok is false no further query runs; next() on the unrun query gives no rows, so
            // the list is empty.
            ok = ok && query.exec(sql);
            while (query.next()) {
                QStringList line;
                // Only the first count values are kept, each in its comparable form.
                for (int i = 0; i < count; ++i)
                    line << comparable(query.value(i));
                found << line;
            }
            std::sort(found.begin(), found.end());
            return found;
        }
        bool readTables(QSqlDatabase &db, const QStringList &key)
        {
            const QStringList names = columns(db);
            const QString match = matching(key.isEmpty() ? names : key);
            // %1 is the file whose rows are listed, %2 the other one, %3 the match; a row counts
            // only when nothing in the other file matches it, so copies of a matched row are never
            // listed.
            const QString only = QStringLiteral("SELECT x.* FROM %1.t AS x WHERE NOT EXISTS (SELECT 1 FROM %2.t AS y WHERE %3)");
            // Without columns the match would be empty and the query invalid.
            bool ok = !names.isEmpty();
            removed = lines(db, only.arg("main", "other", match), names.size(), ok);
            added = lines(db, only.arg("other", "main", match), names.size(), ok);
            // Without a key the rows are matched whole, so changed stays empty.
            if (key.isEmpty())
                return ok;
            QStringList keyText;
            // Builds the key cell as the program writes it: key {site, part} gives "site=A,
            // part=2".
            for (const QString &name : key)
                keyText << QStringLiteral("'%1=' || x.%1").arg(name);
            QSet<QString> rows;
            // One query per column; a key column gives no lines, as the join already holds its
            // quoted values equal.
            for (const QString &name : names) {
                // The join pairs rows by key, and WHERE keeps only values whose quoted form
                // differs, so 1 against 1.0 counts as changed.
                const QString sql = QStringLiteral("SELECT %1, '%2', x.%2, y.%2 FROM main.t AS x JOIN other.t AS y ON %3 "
                                                   "WHERE quote(x.%2) <> quote(y.%2)")
                                        .arg(keyText.join(" || ', ' || "), name, match);
                const QVector<QStringList> found = lines(db, sql, 4, ok);
                for (const QStringList &line : found)
                    rows.insert(line.value(0));
                changed += found;
            }
            // The lines of all columns together, sorted as section() sorts the sheet's.
            std::sort(changed.begin(), changed.end());
            // A key with two changed values counts as one row.
            changedRows = rows.size();
            return ok;
        }
    };

    // The first cell of a section's first line: two rows below its heading.
    static XlsxReader::Cell firstCellBelow(const XlsxReader::CellRows &rows, const QString &heading)
    {
        // The i + 2 bound keeps the line below the column headings inside the sheet; without the
        // heading the cell stays empty.
        for (int i = 0; i + 2 < rows.size(); ++i) {
            if (rows[i].value(0).text == heading)
                return rows[i + 2].value(0);
        }
        return {};
    }

private Q_SLOTS:
    void compareTables_data()
    {
        QTest::addColumn<QStringList>("db1");
        QTest::addColumn<QStringList>("db2");
        QTest::addColumn<QString>("table");
        // Summary columns 1 to 6 of the table's line.
        QTest::addColumn<QStringList>("summary"); // where, matched by, columns, added, removed, changed
        // Only the listed lines are checked, in order; the sheet may hold others between them.
        QTest::addColumn<Rows>("details");        // lines of the table's sheet, in order

        const QString valve = QStringLiteral("(1, 'valve', 1.5)");
        const QString hose = QStringLiteral("(2, 'hose', 2.25)");
        // The first three summary fields of a table in both files, keyed by id, with no column
        // differences.
        const QStringList keyed{QStringLiteral("in both"), QStringLiteral("primary key (id)"), QStringLiteral("none")};

        // Only the price of id 1 differs, so one changed value and no added or removed rows.
        QTest::newRow("changed row")
            << parts(valve + ", " + hose) << parts(QStringLiteral("(1, 'valve', 1.75), ") + hose) << "parts"
            << (keyed + QStringList{"0", "0", "1"})
            << Rows{{"Changed values (values: 1, rows: 1)"}, {"Key", "Column", "Value in DB1", "Value in DB2"},
                    {"id=1", "price", "1.5", "1.75"}};
        // id 2 exists only in DB1 and id 3 only in DB2; id 1 is alike.
        QTest::newRow("added and removed row")
            << parts(valve + ", " + hose) << parts(valve + ", (3, 'seal', 0.5)") << "parts"
            << (keyed + QStringList{"1", "1", "0"})
            << Rows{{"Rows removed: only in DB1 (1)"}, {"id", "name", "price"}, {"2", "hose", "2.25"},
                    {"Rows added: only in DB2 (1)"}, {"id", "name", "price"}, {"3", "seal", "0.5"}};

        const QStringList fittings{QStringLiteral("CREATE TABLE fittings(code TEXT, size INTEGER)"),
                                   QStringLiteral("INSERT INTO fittings VALUES ('F1', 8), ('F2', NULL)")};
        // A table in one file only has no key and no columns to compare, and every row counts as
        // added; its NULL is listed as "NULL".
        QTest::newRow("table only in DB2")
            << parts(valve) << (parts(valve) + fittings) << "fittings"
            << QStringList{"only in DB2", "", "", "2", "0", "0"}
            << Rows{{"Table", "fittings"}, {"Where", "only in DB2"}, {"Rows added: only in DB2 (2)"}, {"code", "size"},
                    {"F1", "8"}, {"F2", "NULL"}};
        // Only F1 is expected in the listing, but sectionMismatch still requires both rows under
        // the heading (2).
        QTest::newRow("table only in DB1")
            << (parts(valve) + fittings) << parts(valve) << "fittings"
            << QStringList{"only in DB1", "", "", "0", "2", "0"}
            << Rows{{"Where", "only in DB1"}, {"Rows removed: only in DB1 (2)"}, {"code", "size"}, {"F1", "8"}};

        // The shared columns hold the same values, so a new column alone is the one difference.
        QTest::newRow("column only in DB2")
            << parts(valve)
            << QStringList{"CREATE TABLE parts(id INTEGER PRIMARY KEY, name TEXT, price REAL, note TEXT)",
                           "INSERT INTO parts VALUES (1, 'valve', 1.5, 'new')"}
            << "parts" << QStringList{"in both", "primary key (id)", "note: only in DB2", "0", "0", "0"}
            << Rows{{"Column differences (1)"}, {"Column", "Difference", "Type in DB1", "Type in DB2"},
                    {"note", "only in DB2", "", "TEXT"}};
        // REAL 1.5 against TEXT '1.5' is a changed value with each storage class named; row 2 is
        // removed and is listed with all four DB1 columns, qty included.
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
        // DB1 holds ('a', 1) twice and DB2 once, and ('b', 2) once against twice, so one copy of
        // each is listed.
        QTest::newRow("no primary key: whole rows, duplicates count")
            << QStringList{log, "INSERT INTO log VALUES ('a', 1), ('a', 1), ('b', 2)"}
            << QStringList{log, "INSERT INTO log VALUES ('b', 2), ('a', 1), ('b', 2)"} << "log"
            << QStringList{"in both", "whole row (no primary key)", "none", "1", "1", "0"}
            << Rows{{"Rows removed: only in DB1 (1)"}, {"msg", "n"}, {"a", "1"}, {"Rows added: only in DB2 (1)"},
                    {"msg", "n"}, {"b", "2"}};
        // DB2 declares no key, so even the row with id 1 is matched whole: its price differs, so
        // it is removed and added.
        QTest::newRow("primary keys differ: whole rows")
            << parts(valve)
            << QStringList{"CREATE TABLE parts(id INTEGER, name TEXT, price REAL)", "INSERT INTO parts VALUES (1, 'valve', 1.75)"}
            << "parts" << QStringList{"in both", "whole row (the primary keys differ)", "none", "1", "1", "0"}
            << Rows{{"Rows removed: only in DB1 (1)"}, {"id", "name", "price"}, {"1", "valve", "1.5"},
                    {"Rows added: only in DB2 (1)"}, {"id", "name", "price"}, {"1", "valve", "1.75"}};

        const QString stock = QStringLiteral("CREATE TABLE stock(site TEXT, part INTEGER, qty INTEGER, PRIMARY KEY(site, part))");
        // The rows are inserted in another order, and only site A, part 2 changes qty from 7 to 9.
        QTest::newRow("composite key")
            << QStringList{stock, "INSERT INTO stock VALUES ('A', 1, 5), ('A', 2, 7), ('B', 1, 1)"}
            << QStringList{stock, "INSERT INTO stock VALUES ('B', 1, 1), ('A', 2, 9), ('A', 1, 5)"} << "stock"
            << QStringList{"in both", "primary key (site, part)", "none", "0", "0", "1"}
            << Rows{{"site=A, part=2", "qty", "7", "9"}};

        const QString values = QStringLiteral("CREATE TABLE vals(id INTEGER PRIMARY KEY, v)");
        // id 5 is alike; the four others each differ: NULL against empty text, two blobs, invalid
        // UTF-8 against valid text, and integer 1 against text '1'.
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
        // The mark fills the end of the cut cell, so the x's take 32767 minus its length.
        const QString differsMark = QStringLiteral(" [... differs in the part not shown]");
        // printf gives 40000 x's and the differing letter comes after them, beyond the part shown
        // in the cell.
        const QString cutAlike = QString(32767 - differsMark.size(), QLatin1Char('x')) + differsMark;
        QTest::newRow("long texts that differ only past the cut")
            << QStringList{values, "INSERT INTO vals VALUES (1, " + longText.arg("a") + ")"}
            << QStringList{values, "INSERT INTO vals VALUES (1, " + longText.arg("b") + ")"} << "vals"
            << QStringList{"in both", "primary key (id)", "none", "0", "0", "1"} << Rows{{"id=1", "v", cutAlike, cutAlike}};
        const QString amounts = QStringLiteral("CREATE TABLE amounts(k REAL PRIMARY KEY, v)");
        // The real key is written with its fraction (k=100000.0); v differs only in its storage
        // class.
        QTest::newRow("an integral real against an integer, under a real key")
            << QStringList{amounts, "INSERT INTO amounts VALUES (100000.0, 100000.0)"}
            << QStringList{amounts, "INSERT INTO amounts VALUES (100000.0, 100000)"} << "amounts"
            << QStringList{"in both", "primary key (k)", "none", "0", "0", "1"}
            << Rows{{"k=100000.0", "v", "100000.0 (real)", "100000 (integer)"}};

        // Keys that are equal up to a NUL are different keys, and the key shows in full.
        const QString tags = QStringLiteral("CREATE TABLE tags(name TEXT PRIMARY KEY, n INTEGER)");
        // The two keys differ only after the NUL; the changed line must show the key text with its
        // NUL kept.
        const QString withNul = QStringLiteral("(CAST(x'6E756C0061' AS TEXT), 1), (CAST(x'6E756C0062' AS TEXT), %1)");
        QTest::newRow("NUL inside a text key")
            << QStringList{tags, "INSERT INTO tags VALUES " + withNul.arg(2)}
            << QStringList{tags, "INSERT INTO tags VALUES " + withNul.arg(3)} << "tags"
            << QStringList{"in both", "primary key (name)", "none", "0", "0", "1"}
            << Rows{{"Changed values (values: 1, rows: 1)"}, {"Key", "Column", "Value in DB1", "Value in DB2"},
                    {"name=nul" + QString(QChar(0)) + "b", "n", "2", "3"}};

        const QString docs = QStringLiteral("CREATE VIRTUAL TABLE docs USING fts5(title, body)");
        // An fts5 table has no primary key, so its rows are matched whole.
        QTest::newRow("full-text table, rows differ")
            << QStringList{docs, "INSERT INTO docs VALUES ('valve', 'brass valve'), ('hose', 'rubber hose')"}
            << QStringList{docs, "INSERT INTO docs VALUES ('valve', 'brass valve'), ('seal', 'o-ring')"} << "docs"
            << QStringList{"in both", "whole row (no primary key)", "none", "1", "1", "0"}
            << Rows{{"Rows removed: only in DB1 (1)"}, {"title", "body"}, {"hose", "rubber hose"},
                    {"Rows added: only in DB2 (1)"}, {"title", "body"}, {"seal", "o-ring"}};

        // The table and column names hold double quotes, a semicolon and a comment mark; the run
        // must treat them as names, so the table is found and compared as one.
        const QString odd = QStringLiteral("x\"; DROP TABLE parts; --");
        const QString oddTable = QStringLiteral("CREATE TABLE \"x\"\"; DROP TABLE parts; --\"(k INTEGER PRIMARY KEY, \"a\"\"b\" TEXT)");
        QTest::newRow("names with quotes stay names")
            << QStringList{oddTable, "INSERT INTO \"x\"\"; DROP TABLE parts; --\" VALUES (1, 'old')"}
            << QStringList{oddTable, "INSERT INTO \"x\"\"; DROP TABLE parts; --\" VALUES (1, 'new')"} << odd
            << QStringList{"in both", "primary key (k)", "none", "0", "0", "1"}
            << Rows{{"Table", odd}, {"k=1", "a\"b", "old", "new"}};
        // SQLite names ignore case, so Parts and parts are one table; the summary and key use
        // DB1's spelling.
        QTest::newRow("names that differ in case only are one table")
            << QStringList{"CREATE TABLE Parts(ID INTEGER PRIMARY KEY, Name TEXT)", "INSERT INTO Parts VALUES (1, 'a')"}
            << QStringList{"CREATE TABLE parts(id INTEGER PRIMARY KEY, name TEXT)", "INSERT INTO parts VALUES (1, 'b')"}
            << "Parts" << QStringList{"in both", "primary key (ID)", "none", "0", "0", "1"}
            << Rows{{"ID=1", "Name", "a", "b"}};

        // Both sides are read in SQLite's order and merged in the same order: NULL, numbers
        // (an integer equal to a real of the same amount), text bytewise, blobs.
        const QString mixed = QStringLiteral("CREATE TABLE mixed(k PRIMARY KEY, v)");
        // Key 1 matches 1.0, so the key column k itself shows as changed; key 10 and key '10' are
        // different keys, so one is removed and one added.
        QTest::newRow("key of mixed storage classes: SQLite's order, a real key matches an integer")
            << QStringList{mixed, "INSERT INTO mixed VALUES (1, 'one'), (2.5, 'x'), (10, 'ten'), ('B', 'b'), ('a', 'a'), (x'00', 'blob')"}
            << QStringList{mixed, "INSERT INTO mixed VALUES (x'00', 'blob'), ('a', 'A'), ('B', 'b'), ('10', 'ten'), (2.5, 'x'), (1.0, 'one')"}
            << "mixed" << QStringList{"in both", "primary key (k)", "none", "1", "1", "2"}
            << Rows{{"Changed values (values: 2, rows: 2)"}, {"Key", "Column", "Value in DB1", "Value in DB2"},
                    {"k=1", "k", "1 (integer)", "1.0 (real)"}, {"k=a", "v", "a", "A"}, {"Rows removed: only in DB1 (1)"}, {"k", "v"},
                    {"10 (integer)", "ten"}, {"Rows added: only in DB2 (1)"}, {"k", "v"}, {"10 (text)", "ten"}};
        const QString codes = QStringLiteral("CREATE TABLE codes(code TEXT COLLATE NOCASE PRIMARY KEY, v INTEGER)");
        // Under NOCASE 'a' and 'A' would be equal, but bytewise they are different keys; only c
        // changes from 3 to 4.
        QTest::newRow("key under NOCASE compared bytewise")
            << QStringList{codes, "INSERT INTO codes VALUES ('a', 1), ('B', 2), ('c', 3)"}
            << QStringList{codes, "INSERT INTO codes VALUES ('A', 1), ('B', 2), ('c', 4)"} << "codes"
            << QStringList{"in both", "primary key (code)", "none", "1", "1", "1"}
            << Rows{{"code=c", "v", "3", "4"}, {"Rows removed: only in DB1 (1)"}, {"code", "v"}, {"a", "1"},
                    {"Rows added: only in DB2 (1)"}, {"code", "v"}, {"A", "1"}};
        const QString emoji = QStringLiteral("\U0001F600");
        const QString wide = QStringLiteral("CREATE TABLE wide(k TEXT PRIMARY KEY, v INTEGER)");
        // In UTF-16 the emoji (surrogates from D83D) sorts before U+FF5A; in UTF-8 (F0 against EF)
        // it sorts after, so a merge that mixed the orders would miss the match.
        const QString wideRows = QStringLiteral("INSERT INTO wide VALUES ('a', 1), ('\uFF5A', 2), ('%1', %2)").arg(emoji);
        QTest::newRow("text keys of a UTF-16 database in UTF-8 order")
            << QStringList{"PRAGMA encoding = 'UTF-16le'", wide, wideRows.arg(3)}
            << QStringList{wide, wideRows.arg(4)} << "wide"
            << QStringList{"in both", "primary key (k)", "none", "0", "0", "1"}
            << Rows{{"k=" + emoji, "v", "3", "4"}};
        const QString pairs = QStringLiteral("CREATE TABLE pairs(x, y)");
        // Both would be number cells reading 1: each row names its storage class where it
        // holds another value than the row that reads alike; the text in both stays as it is.
        QTest::newRow("no primary key: an integer and a real of the same amount are different rows")
            << QStringList{pairs, "INSERT INTO pairs VALUES (1, 'a'), (1.0, 'a'), (1, 'a')"}
            << QStringList{pairs, "INSERT INTO pairs VALUES (1.0, 'a'), (1, 'a'), (1.0, 'a')"} << "pairs"
            << QStringList{"in both", "whole row (no primary key)", "none", "1", "1", "0"}
            << Rows{{"Rows removed: only in DB1 (1)"}, {"x", "y"}, {"1 (integer)", "a"}, {"Rows added: only in DB2 (1)"},
                    {"x", "y"}, {"1.0 (real)", "a"}};
        // Real 0.0 and integer 0 are labelled by class; 8 has no row alike and stays bare.
        QTest::newRow("rows alike but for their class: a real zero and an integer zero")
            << QStringList{pairs, "INSERT INTO pairs VALUES (0.0, 'z'), (7, 'seven')"}
            << QStringList{pairs, "INSERT INTO pairs VALUES (0, 'z'), (7, 'seven'), (8, 'eight')"} << "pairs"
            << QStringList{"in both", "whole row (no primary key)", "none", "2", "1", "0"}
            << Rows{{"Rows removed: only in DB1 (1)"}, {"x", "y"}, {"0.0 (real)", "z"}, {"Rows added: only in DB2 (2)"},
                    {"x", "y"}, {"0 (integer)", "z"}, {"8", "eight"}};
        // Only the 1 and the 1.0 read alike and are labelled; rows 2 and 3 are listed plainly.
        QTest::newRow("rows alike but for their class: more removed than added")
            << QStringList{pairs, "INSERT INTO pairs VALUES (1, 'a'), (2, 'b'), (3, 'c')"}
            << QStringList{pairs, "INSERT INTO pairs VALUES (1.0, 'a')"} << "pairs"
            << QStringList{"in both", "whole row (no primary key)", "none", "1", "3", "0"}
            << Rows{{"Rows removed: only in DB1 (3)"}, {"x", "y"}, {"1 (integer)", "a"}, {"2", "b"}, {"3", "c"},
                    {"Rows added: only in DB2 (1)"}, {"x", "y"}, {"1.0 (real)", "a"}};
        // A text that spells what the workbook writes for invalid UTF-8 is marked "(text)" so the
        // two lines can be told apart.
        QTest::newRow("rows alike but for their class: invalid UTF-8 and the text written for it")
            << QStringList{pairs, "INSERT INTO pairs VALUES (CAST(x'41FF42' AS TEXT), 2.5)"}
            << QStringList{pairs, "INSERT INTO pairs VALUES ('[invalid UTF-8] x''41FF42''', 2.5)"} << "pairs"
            << QStringList{"in both", "whole row (no primary key)", "none", "1", "1", "0"}
            << Rows{{"Rows removed: only in DB1 (1)"}, {"x", "y"}, {"[invalid UTF-8] x'41FF42'", "2.5"},
                    {"Rows added: only in DB2 (1)"}, {"x", "y"}, {"[invalid UTF-8] x'41FF42' (text)", "2.5"}};
        // Both texts spell what the workbook shows for the blob and for NULL, so both DB2 cells
        // are marked as text.
        QTest::newRow("rows alike but for their class: a blob, NULL and the texts that spell them")
            << QStringList{pairs, "INSERT INTO pairs VALUES (x'0102', NULL)"}
            << QStringList{pairs, "INSERT INTO pairs VALUES ('x''0102''', 'NULL')"} << "pairs"
            << QStringList{"in both", "whole row (no primary key)", "none", "1", "1", "0"}
            << Rows{{"Rows removed: only in DB1 (1)"}, {"x", "y"}, {"x'0102' (blob)", "NULL"},
                    {"Rows added: only in DB2 (1)"}, {"x", "y"}, {"x'0102' (text)", "NULL (text)"}};
        // The integer key 1 and the text key '1' are different keys, not a changed value.
        QTest::newRow("rows alike but for their class: an integer key and a text key")
            << QStringList{mixed, "INSERT INTO mixed VALUES (1, 'one')"}
            << QStringList{mixed, "INSERT INTO mixed VALUES ('1', 'one')"} << "mixed"
            << QStringList{"in both", "primary key (k)", "none", "1", "1", "0"}
            << Rows{{"Rows removed: only in DB1 (1)"}, {"k", "v"}, {"1 (integer)", "one"},
                    {"Rows added: only in DB2 (1)"}, {"k", "v"}, {"1 (text)", "one"}};
        // As a changed value, the text that spells invalid UTF-8 likewise gets its storage class.
        QTest::newRow("a changed value: invalid UTF-8 and the text written for it")
            << QStringList{values, "INSERT INTO vals VALUES (1, CAST(x'41FF42' AS TEXT))"}
            << QStringList{values, "INSERT INTO vals VALUES (1, '[invalid UTF-8] x''41FF42''')"} << "vals"
            << QStringList{"in both", "primary key (id)", "none", "0", "0", "1"}
            << Rows{{"id=1", "v", "[invalid UTF-8] x'41FF42'", "[invalid UTF-8] x'41FF42' (text)"}};

        // Generated columns are columns of the table, their values compared as any others.
        for (const char *kind : {"STORED", "VIRTUAL"}) {
            // g is a * 2 in DB1 and a * 3 in DB2, so both rows change g: 2 against 3 and 4 against
            // 6.
            const QString keyed = QStringLiteral("CREATE TABLE gen(id INTEGER PRIMARY KEY, a, g AS (a * %1) %2)");
            QTest::addRow("generated %s column, keyed", kind)
                << QStringList{keyed.arg(2).arg(kind), "INSERT INTO gen(id, a) VALUES (1, 1), (2, 2)"}
                << QStringList{keyed.arg(3).arg(kind), "INSERT INTO gen(id, a) VALUES (1, 1), (2, 2)"} << "gen"
                << QStringList{"in both", "primary key (id)", "none", "0", "0", "2"}
                << Rows{{"Changed values (values: 2, rows: 2)"}, {"Key", "Column", "Value in DB1", "Value in DB2"},
                        {"id=1", "g", "2", "3"}, {"id=2", "g", "4", "6"}};
            // Without a key each row differs in g, so both rows are removed and both added.
            const QString keyless = QStringLiteral("CREATE TABLE gen(a, g AS (a * %1) %2)");
            QTest::addRow("generated %s column, no primary key", kind)
                << QStringList{keyless.arg(2).arg(kind), "INSERT INTO gen(a) VALUES (1), (2)"}
                << QStringList{keyless.arg(3).arg(kind), "INSERT INTO gen(a) VALUES (1), (2)"} << "gen"
                << QStringList{"in both", "whole row (no primary key)", "none", "2", "2", "0"}
                << Rows{{"Rows removed: only in DB1 (2)"}, {"a", "g"}, {"1", "2"}, {"2", "4"},
                        {"Rows added: only in DB2 (2)"}, {"a", "g"}, {"1", "3"}, {"2", "6"}};
        }
        // A column generated in one file and plain in the other is a column of both.
        QTest::newRow("plain column against a generated one, keyed")
            << QStringList{"CREATE TABLE gen(id INTEGER PRIMARY KEY, a, g)", "INSERT INTO gen VALUES (1, 1, 2), (2, 2, 5)"}
            << QStringList{"CREATE TABLE gen(id INTEGER PRIMARY KEY, a, g AS (a * 2) VIRTUAL)",
                           "INSERT INTO gen(id, a) VALUES (1, 1), (2, 2)"}
            << "gen" << QStringList{"in both", "primary key (id)", "none", "0", "0", "1"}
            << Rows{{"column g", "differs", "none", "GENERATED VIRTUAL"}, {"id=2", "g", "5", "4"}};
        // DB1 computes g = 2 * a, giving (1, 2) and (2, 4); DB2 stores (1, 2) and (2, 5), so only
        // the second row differs.
        QTest::newRow("generated column against a plain one, no primary key")
            << QStringList{"CREATE TABLE gen(a, g AS (a * 2) STORED)", "INSERT INTO gen(a) VALUES (1), (2)"}
            << QStringList{"CREATE TABLE gen(a, g)", "INSERT INTO gen VALUES (1, 2), (2, 5)"}
            << "gen" << QStringList{"in both", "whole row (no primary key)", "none", "1", "1", "0"}
            << Rows{{"column g", "differs", "GENERATED STORED", "none"}, {"Rows removed: only in DB1 (1)"}, {"a", "g"},
                    {"2", "4"}, {"Rows added: only in DB2 (1)"}, {"a", "g"}, {"2", "5"}};
        // Matched over x alone: both 1s in DB1 find a 1 in DB2, leaving 2 removed and 3 added, the
        // added row listed with DB2's columns.
        QTest::newRow("no primary key, a column only in DB2: copies matched over the common columns")
            << QStringList{"CREATE TABLE tags(x)", "INSERT INTO tags VALUES (1), (2), (1)"}
            << QStringList{"CREATE TABLE tags(x, extra)", "INSERT INTO tags VALUES (3, 's'), (1, 'q'), (1, 'p')"} << "tags"
            << QStringList{"in both", "whole row (no primary key)", "extra: only in DB2", "1", "1", "0"}
            << Rows{{"Rows removed: only in DB1 (1)"}, {"x"}, {"2"}, {"Rows added: only in DB2 (1)"}, {"x", "extra"},
                    {"3", "s"}};
        const QString nullable = QStringLiteral("CREATE TABLE nullable(k TEXT PRIMARY KEY, v INTEGER)");
        // Two NULL keys make the key not unique, so every row is matched whole: ('a', 2) finds no
        // match in ('a', 3), and all three DB1 rows are removed.
        QTest::newRow("primary key values not unique: whole rows, nothing kept from the key merge")
            << QStringList{nullable, "INSERT INTO nullable VALUES (NULL, 1), (NULL, 1), ('a', 2)"}
            << QStringList{nullable, "INSERT INTO nullable VALUES ('a', 3)"} << "nullable"
            << QStringList{"in both", "whole row (primary key values not unique)", "none", "1", "3", "0"}
            << Rows{{"Rows removed: only in DB1 (3)"}, {"k", "v"}, {"NULL", "1"}, {"NULL", "1"}, {"a", "2"},
                    {"Rows added: only in DB2 (1)"}, {"k", "v"}, {"a", "3"}};
        // Rows longer than their sort key (1 KB): sorted by their first bytes, matched by all
        // of them, their storage classes and their copies; -0.0 is 0.0.
        const QString fill = QStringLiteral("hex(zeroblob(1500))");
        // hex(zeroblob(1500)) gives 3000 zeros, so the x rows differ only at their last character,
        // past the first KB.
        const QString notes = QStringLiteral("CREATE TABLE notes(t TEXT, n)");
        const QString zeros = QString(3000, QLatin1Char('0'));
        // -0.0 matches 0.0; the x row has three copies against one, so two are removed; 2.0
        // against 2 removes and adds the y row; the new x row is added: 2 added, 3 removed.
        QTest::newRow("no primary key, rows longer than their sort key")
            << QStringList{notes, QStringLiteral("INSERT INTO notes VALUES ('x' || %1 || '1', 1), ('x' || %1 || '1', 1), "
                                                 "('x' || %1 || '1', 1), ('y' || %1, 2.0), ('z' || %1, 0.0)").arg(fill)}
            << QStringList{notes, QStringLiteral("INSERT INTO notes VALUES ('z' || %1, -0.0), ('x' || %1 || '2', 1), "
                                                 "('y' || %1, 2), ('x' || %1 || '1', 1)").arg(fill)}
            << "notes" << QStringList{"in both", "whole row (no primary key)", "none", "2", "3", "0"}
            << Rows{{"Rows removed: only in DB1 (3)"}, {"t", "n"}, {"x" + zeros + "1"}, {"x" + zeros + "1"},
                    {"y" + zeros}, {"Rows added: only in DB2 (2)"}, {"t", "n"}, {"x" + zeros + "2"}, {"y" + zeros}};
        // Listed rows read again by what picks them out: the primary key of a table without
        // rowid, the rowid by a name that no column takes (a column "rowid" that holds the
        // same value in both rows picks neither), or, where the columns take all the names,
        // carried through the sort.
        QTest::newRow("primary keys differ, tables without rowid")
            << QStringList{"CREATE TABLE w(k TEXT PRIMARY KEY, v) WITHOUT ROWID",
                           QStringLiteral("INSERT INTO w VALUES ('a' || %1, 1), ('b' || %1, 2)").arg(fill)}
            << QStringList{"CREATE TABLE w(k TEXT, v, PRIMARY KEY(k, v)) WITHOUT ROWID",
                           QStringLiteral("INSERT INTO w VALUES ('b' || %1, 3), ('a' || %1, 1)").arg(fill)}
            << "w" << QStringList{"in both", "whole row (the primary keys differ)", "none", "1", "1", "0"}
            << Rows{{"Rows removed: only in DB1 (1)"}, {"k", "v"}, {"b" + zeros, "2"},
                    {"Rows added: only in DB2 (1)"}, {"k", "v"}, {"b" + zeros, "3"}};
        // With rowid and oid taken, _rowid_ still reaches the real rowid; with all three taken,
        // none does.
        for (const QString &columns : {QStringLiteral("rowid, oid"), QStringLiteral("rowid, oid, _rowid_")}) {
            const QString named = QStringLiteral("CREATE TABLE named(t, %1)").arg(columns);
            // Naming rowid and oid fills those columns, not the table's rowid; the rows differ
            // only in oid (2 against 3).
            const QString values = QStringLiteral("INSERT INTO named(t, rowid, oid) VALUES ('p' || %1, 'r', 1), ('q' || %1, 'r', %2)");
            // The name is built at run time; qPrintable gives newRow the char pointer it takes.
            QTest::newRow(qPrintable("no primary key, columns " + columns))
                << QStringList{named, values.arg(fill, "2")} << QStringList{named, values.arg(fill, "3")}
                << "named" << QStringList{"in both", "whole row (no primary key)", "none", "1", "1", "0"}
                << Rows{{"Rows removed: only in DB1 (1)"}, {"t", "rowid", "oid"}, {"q" + zeros, "r", "2"},
                        {"Rows added: only in DB2 (1)"}, {"t", "rowid", "oid"}, {"q" + zeros, "r", "3"}};
        }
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
        // Taken before the run so that the files can be checked afterwards for changes and
        // left-over files.
        const QMap<QString, QByteArray> inputs = snapshot();

        const Run run = compare(path("a.db"), path("b.db"));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QStringList());
        // Exactly one progress line names this table.
        const QStringList progress = run.out.filter(QStringLiteral("] table ") + table + QLatin1Char(':'));
        QCOMPARE(progress.size(), 1);
        QCOMPARE(run.out.constLast(), QStringLiteral("Report written: ") + path("report.xlsx"));

        const XlsxReader workbook(path("report.xlsx"));
        QVERIFY2(workbook.isValid(), qPrintable(workbook.error()));
        QCOMPARE(workbook.sheetNames().constFirst(), QStringLiteral("Summary"));
        // The first Summary line that names the table and has a second cell.
        const QStringList line = summaryLine(workbook, table);
        QCOMPARE(line.mid(1, 6), summary);
        // Every case has exactly one table that differs.
        QVERIFY(workbook.rows("Summary").value(3).value(1).startsWith(QStringLiteral("Differences in 1 of ")));

        // The eighth cell of the summary line names the table's sheet.
        const QString sheet = line.value(7);
        QVERIFY(workbook.sheetNames().contains(sheet));
        QCOMPARE(workbook.rows(sheet).value(0).value(0), QStringLiteral("Table"));
        QCOMPARE(workbook.rows(sheet).value(0).value(1), table);
        QVERIFY2(containsInOrder(workbook.rows(sheet), details), qPrintable(sheet));
        // Each section's heading count must match the lines listed below it.
        QCOMPARE(sectionMismatch(workbook.rows(sheet)), QString());

        QMap<QString, QByteArray> after = snapshot();
        after.remove(QStringLiteral("report.xlsx"));
        // Hidden files are included, so a journal or a temporary report file left behind would
        // show here.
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
        // Only value1's type is checked, in the listed row and on DB1's side of the changed line.
        QTest::addColumn<XlsxReader::CellType>("type"); // of value1 listed as a removed row

        const auto text = XlsxReader::CellType::Text;
        const auto number = XlsxReader::CellType::Number;
        const QChar nul(0);
        // Non-characters read back as they are, not dropped.
        QTest::newRow("U+FFFE and U+FFFF")
            << "'a' || char(65534) || 'b' || char(65535) || 'c'" << "'abc'"
            << QStringLiteral("a\uFFFEb\uFFFFc") << "abc" << text;
        // Control characters, CR, tab and LF read back as they are.
        QTest::newRow("control characters, CR, tab and LF")
            << "'a' || char(1) || char(27) || char(31) || char(13) || char(10) || char(9) || 'z'" << "'a' || char(13) || 'z'"
            << "a\x01\x1b\x1f\r\n\tz" << "a\rz" << text;
        // Texts that look like the workbook's _xHHHH_ escapes read back literally.
        QTest::newRow("literal escapes") << "'_x0041_ _X0041_ _x005f_ _x41_ _x00410_'" << "'_x0042_'"
                                         << "_x0041_ _X0041_ _x005f_ _x41_ _x00410_" << "_x0042_" << text;
        QTest::newRow("NUL inside text")
            << "CAST(x'6E756C00696E73696465' AS TEXT)" << "CAST(x'6E756C006F74686572' AS TEXT)"
            << "nul" + QString(nul) + "inside" << "nul" + QString(nul) + "other" << text;
        // DB2's char(255) is valid text, so only DB1's value gets the hex form.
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
        // From here on the type decides: a number cell only where a double holds the value exactly
        // and in the fewest digits.
        QTest::newRow("integer") << "42" << "-7" << "42" << "-7" << number;
        QTest::newRow("real with a fraction") << "2.25" << "-0.125" << "2.25" << "-0.125" << number;
        QTest::newRow("large and small reals") << "1.5e300" << "2.5e-300" << "1.5e+300" << "2.5e-300" << number;
        // 2^53 and its negative fit a double exactly.
        QTest::newRow("2^53 is a number") << "9007199254740992" << "-9007199254740992"
                                          << "9007199254740992" << "-9007199254740992" << number;
        // 2^53 + 1 has no exact double, so it stays text to keep its digits.
        QTest::newRow("2^53 + 1 is text") << "9007199254740993" << "9007199254740992"
                                          << "9007199254740993" << "9007199254740992" << text;
        QTest::newRow("-(2^53 + 1) is text") << "-9007199254740993" << "-9223372036854775808"
                                             << "-9007199254740993" << "-9223372036854775808" << text;
        // 0.1 + 0.2 needs 17 digits, so it is kept as text.
        QTest::newRow("real that needs 17 digits is text") << "0.1 + 0.2" << "0.3"
                                                          << "0.30000000000000004" << "0.3" << text;
        // 1e999 overflows to infinity, which a number cell cannot hold.
        QTest::newRow("infinite real is text") << "1e999" << "-1e999" << "Inf" << "-Inf" << text;
        QTest::newRow("digits stored as text stay text") << "'00417'" << "417" << "00417" << "417" << text;
        QTest::newRow("number-like text stays text") << "'1.5'" << "2.5" << "1.5" << "2.5" << text;
        QTest::newRow("blob") << "x'00FF41'" << "x''" << "x'00FF41'" << "x''" << text;
        // NULL is text; 0 in DB2 is a number, but only value1's type is checked.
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
        // The table listed exists only in DB1, so its one row is listed as removed, showing value1
        // as a removed row.
        QVERIFY(makeDatabase(path("a.db"), {vals, "INSERT INTO vals VALUES (1, " + value1 + ")",
                                            "CREATE TABLE listed(v)", "INSERT INTO listed VALUES (" + value1 + ")"}));
        QVERIFY(makeDatabase(path("b.db"), {vals, "INSERT INTO vals VALUES (1, " + value2 + ")"}));

        const Run run = compare(path("a.db"), path("b.db"));
        QCOMPARE(run.exitCode, 0);
        const XlsxReader workbook(path("report.xlsx"));
        QVERIFY2(workbook.isValid(), qPrintable(workbook.error()));
        // vals holds one changed value and nothing else.
        QCOMPARE(summaryLine(workbook, "vals").mid(1, 6), (QStringList{"in both", "primary key (id)", "none", "0", "0", "1"}));

        const XlsxReader::CellRows listed = workbook.cells(summaryLine(workbook, "listed").value(7));
        int heading = 0;
        // If the heading is missing, heading passes the end and the checks below fail on empty
        // cells.
        while (heading < listed.size() && listed[heading].value(0).text != QLatin1String("Rows removed: only in DB1 (1)"))
            ++heading;
        QCOMPARE(listed.value(heading + 1).value(0).text, QStringLiteral("v"));
        // Two rows below the heading: the heading, then the column heading v, then the value.
        const XlsxReader::Cell cell = listed.value(heading + 2).value(0);
        QCOMPARE(cell.type, type);
        QVERIFY2(readsAs(cell, shown1), qPrintable(cell.text));

        const XlsxReader::CellRows changed = workbook.cells(summaryLine(workbook, "vals").value(7));
        // The changed line is found by its key cell, wherever it stands on the sheet.
        const auto line = std::find_if(changed.begin(), changed.end(), [](const QVector<XlsxReader::Cell> &row) {
            return row.value(0).text == QLatin1String("id=1");
        });
        QVERIFY(line != changed.end());
        QCOMPARE(line->value(1).text, QStringLiteral("v"));
        QCOMPARE(line->value(2).type, type);
        QVERIFY2(readsAs(line->value(2), shown1), qPrintable(line->value(2).text));
        QVERIFY2(readsAs(line->value(3), shown2), qPrintable(line->value(3).text));
    }

    // The same values in a table without a key on both sides, where a listed row comes back
    // from what it was sorted by: the removed and the added row read back as stored.
    void keylessRowsReadBack_data() { valuesReadBack_data(); }
    // Shares valuesReadBack's rows; n is 1 on both sides, so the rows differ only in v.
    void keylessRowsReadBack()
    {
        QFETCH(QString, value1);
        QFETCH(QString, value2);
        QFETCH(QString, shown1);
        QFETCH(QString, shown2);
        QFETCH(XlsxReader::CellType, type);
        const QString listed = QStringLiteral("CREATE TABLE listed(v, n)");
        // One row in each file and no key: the rows are matched whole, so one is removed and one
        // added.
        QVERIFY(makeDatabase(path("a.db"), {listed, "INSERT INTO listed VALUES (" + value1 + ", 1)"}));
        QVERIFY(makeDatabase(path("b.db"), {listed, "INSERT INTO listed VALUES (" + value2 + ", 1)"}));

        const Run run = compare(path("a.db"), path("b.db"));
        QCOMPARE(run.exitCode, 0);
        const XlsxReader workbook(path("report.xlsx"));
        QVERIFY2(workbook.isValid(), qPrintable(workbook.error()));
        QCOMPARE(summaryLine(workbook, "listed").mid(1, 6),
                 (QStringList{"in both", "whole row (no primary key)", "none", "1", "1", "0"}));
        const XlsxReader::CellRows rows = workbook.cells(summaryLine(workbook, "listed").value(7));
        const XlsxReader::Cell removed = firstCellBelow(rows, QStringLiteral("Rows removed: only in DB1 (1)"));
        QCOMPARE(removed.type, type);
        QVERIFY2(readsAs(removed, shown1), qPrintable(removed.text));
        const XlsxReader::Cell added = firstCellBelow(rows, QStringLiteral("Rows added: only in DB2 (1)"));
        // Only the text of the added cell is checked, not its type.
        QVERIFY2(readsAs(added, shown2), qPrintable(added.text));
    }

    // Rows that a column's collation holds alike ('A' and 'a' under NOCASE, 'A' and 'A '
    // under RTRIM), in rows listed from their sort terms, read again from the table where the
    // terms do not hold them (long values, a real zero) and merged by key through sorted
    // terms: every listed and changed row is the one SQLite holds, its values compared
    // exactly, in files of either text encoding.
    void listedRowsAsSqliteHoldsThem_data()
    {
        QTest::addColumn<QStringList>("db1");
        QTest::addColumn<QStringList>("db2");
        QTest::addColumn<QString>("matchedBy");
        // An empty list makes SqliteView match whole rows.
        QTest::addColumn<QStringList>("key"); // the columns rows are matched by; empty: all of them

        // 1024 zero bytes give 2048 hex characters, beyond the 1 KB sort key.
        const QString fill = QStringLiteral("hex(zeroblob(1024))");
        const QString rows = QStringLiteral("INSERT INTO t VALUES ('A', 'x' || %1 || '1'), ('%2', %3)");
        const QString longRow = QStringLiteral("'y' || %1 || '2'").arg(fill);
        const QString byBoth = QStringLiteral("CREATE TABLE t(k TEXT COLLATE %1, v, PRIMARY KEY(k, v)) WITHOUT ROWID");
        const QString onlyA = QStringLiteral("INSERT INTO t VALUES ('A', 'x' || %1 || '1')").arg(fill);
        const QString differ = QStringLiteral("whole row (the primary keys differ)");
        for (const char *collation : {"NOCASE", "RTRIM"}) {
            // The twin equals 'A' under the collation: 'a' under NOCASE, 'A ' under RTRIM.
            const QString twin = QLatin1String(collation) == QLatin1String("NOCASE") ? QStringLiteral("a") : QStringLiteral("A ");
            // A BINARY key keeps 'A' and its twin distinct rows in DB1, though the column's
            // collation holds them alike.
            const QString binaryKey = QStringLiteral("CREATE TABLE t(k TEXT COLLATE %1, v, PRIMARY KEY(k COLLATE BINARY)) WITHOUT ROWID")
                                          .arg(collation);
            // DB2 keys on (k, v), so the keys differ and rows are matched whole.
            QTest::addRow("without rowid, a BINARY key of a %s column, long rows", collation)
                << QStringList{binaryKey, rows.arg(fill, twin, longRow)} << QStringList{byBoth.arg(collation), onlyA}
                << differ << QStringList();
            QTest::addRow("without rowid, a BINARY key of a %s column, a real zero", collation)
                << QStringList{binaryKey, rows.arg(fill, twin, "0.0")} << QStringList{byBoth.arg(collation), onlyA}
                << differ << QStringList();
        }
        // Both files are UTF-16, since SQLite attaches only files of one text encoding.
        QTest::newRow("UTF-16 file, without rowid, a BINARY key of a NOCASE column")
            << QStringList{"PRAGMA encoding = 'UTF-16le'",
                           "CREATE TABLE t(k TEXT COLLATE NOCASE, v, PRIMARY KEY(k COLLATE BINARY)) WITHOUT ROWID",
                           rows.arg(fill, "a", longRow)}
            << QStringList{"PRAGMA encoding = 'UTF-16le'", byBoth.arg("NOCASE"), onlyA} << differ << QStringList();

        // Keyed, in the order of the key's bytes that no index gives: long values and a real
        // zero read again by the rowid or the key, keys longer than their terms told apart by
        // their digests ('x...a' and 'x...b' alike in their first KB).
        const QString values = QStringLiteral("('a', 'x' || %1 || '1'), ('B', 'y' || %1), ('c', 0.0), ('d', 5), "
                                              "('x' || %1 || 'a', 7), ('x' || %1 || 'b', 8), ('é', 0.0), ('n', NULL), "
                                              "('z', x'00FF')").arg(fill);
        // Against values: a becomes A, B's long value and d's value change, the x...b key changes
        // from 8 to 9, é becomes É (NOCASE folds only ASCII), and the blob changes.
        const QString changed = QStringLiteral("('A', 'x' || %1 || '1'), ('B', 'y' || %1 || '!'), ('c', 0.0), ('d', 0.0), "
                                               "('x' || %1 || 'a', 7), ('x' || %1 || 'b', 9), ('É', 0.0), ('n', NULL), "
                                               "('z', x'00FE')").arg(fill);
        const QStringList keyK{QStringLiteral("k")};
        const QString byKey = QStringLiteral("primary key (k)");
        // The same rows under a NOCASE key with and without rowid, and under an RTRIM key.
        for (const char *table : {"t(k TEXT COLLATE NOCASE PRIMARY KEY, v)", "t(k TEXT COLLATE NOCASE PRIMARY KEY, v) WITHOUT ROWID",
                                  "t(k TEXT COLLATE RTRIM PRIMARY KEY, v)"}) {
            const QString create = QStringLiteral("CREATE TABLE ") + QLatin1String(table);
            QTest::addRow("keyed %s", table) << QStringList{create, "INSERT INTO t VALUES " + values}
                                             << QStringList{create, "INSERT INTO t VALUES " + changed} << byKey << keyK;
        }
        const QString binary = QStringLiteral("CREATE TABLE t(k TEXT PRIMARY KEY, v) WITHOUT ROWID");
        // SQLite attaches only files of the same text encoding to one another.
        QTest::newRow("keyed, UTF-16 files")
            << QStringList{"PRAGMA encoding = 'UTF-16le'", binary, "INSERT INTO t VALUES " + values}
            << QStringList{"PRAGMA encoding = 'UTF-16le'", binary, "INSERT INTO t VALUES " + changed} << byKey << keyK;
        // The key's collation differs but the key columns are the same, so rows are still matched
        // by key.
        QTest::newRow("keyed, a BINARY key against a NOCASE one")
            << QStringList{"CREATE TABLE t(k TEXT PRIMARY KEY, v)", "INSERT INTO t VALUES " + values}
            << QStringList{"CREATE TABLE t(k TEXT COLLATE NOCASE PRIMARY KEY, v)", "INSERT INTO t VALUES " + changed} << byKey << keyK;
        const QString nullable = QStringLiteral("CREATE TABLE t(k TEXT COLLATE NOCASE PRIMARY KEY, v)");
        // The NULL keys repeat, so rows are matched whole and no key is passed.
        QTest::newRow("keyed, NOCASE key values not unique")
            << QStringList{nullable, QStringLiteral("INSERT INTO t VALUES (NULL, 'x' || %1), (NULL, 0.0), ('a', 1)").arg(fill)}
            << QStringList{nullable, QStringLiteral("INSERT INTO t VALUES (NULL, 0.0), ('A', 1)")}
            << QStringLiteral("whole row (primary key values not unique)") << QStringList();
        // The key is declared as (n, k), and the summary and key texts follow that order.
        const QString pair = QStringLiteral("CREATE TABLE t(k TEXT COLLATE NOCASE, n INTEGER, v, PRIMARY KEY(n, k))");
        QTest::newRow("keyed by two columns, one of them NOCASE")
            << QStringList{pair, QStringLiteral("INSERT INTO t VALUES ('a', 1, 'x' || %1), ('b', 1, 2), ('a', 2, 0.0)").arg(fill)}
            << QStringList{pair, QStringLiteral("INSERT INTO t VALUES ('A', 1, 'x' || %1), ('b', 1, 3), ('a', 2, 0.0)").arg(fill)}
            << QStringLiteral("primary key (n, k)") << QStringList{"n", "k"};
    }
    void listedRowsAsSqliteHoldsThem()
    {
        QFETCH(QStringList, db1);
        QFETCH(QStringList, db2);
        QFETCH(QString, matchedBy);
        QFETCH(QStringList, key);
        QVERIFY(makeDatabase(path("a.db"), db1));
        QVERIFY(makeDatabase(path("b.db"), db2));
        // Worked out from the files before the run, with SQL alone.
        const SqliteView expected(path("a.db"), path("b.db"), key);
        QVERIFY(expected.read);
        // Guards against a case whose files hold no difference, which would check nothing.
        QVERIFY(!expected.removed.isEmpty() || !expected.added.isEmpty());

        const Run run = compare(path("a.db"), path("b.db"));
        QCOMPARE(run.err, QStringList());
        QCOMPARE(run.exitCode, 0);
        const XlsxReader workbook(path("report.xlsx"));
        QVERIFY2(workbook.isValid(), qPrintable(workbook.error()));
        const QStringList line = summaryLine(workbook, "t");
        // The counts come from SqliteView: added, removed and distinct changed keys.
        QCOMPARE(line.mid(1, 6), (QStringList{"in both", matchedBy, "none", QString::number(expected.added.size()),
                                             QString::number(expected.removed.size()),
                                             QString::number(expected.changedRows)}));
        const XlsxReader::CellRows sheet = workbook.cells(line.value(7));
        // Each section sorted and in comparable form, as SqliteView's lists are.
        QCOMPARE(section(sheet, "Rows removed: only in DB1"), expected.removed);
        QCOMPARE(section(sheet, "Rows added: only in DB2"), expected.added);
        QCOMPARE(section(sheet, "Changed values"), expected.changed);
    }

    // A real written as text reads as SQLite writes it, where SQLite writes all its digits:
    // a real against the text SQLite makes of it shows the same text on both sides, each
    // with its storage class, and a real key reads so as well.
    void realsAsSqliteWritesThem_data()
    {
        QTest::addColumn<QString>("real");
        // Integral reals, powers of ten where SQLite may switch to exponent form, fractions,
        // extremes and the infinities.
        for (const char *real : {"100000.0", "100.0", "1e14", "123456789012345.0", "1e15", "1e21", "1e100", "0.1", "2.25",
                                 "-0.125", "12345.678", "0.0001", "0.00001", "1.5e300", "2.5e-300", "1e999", "-1e999"})
            QTest::newRow(real) << QString::fromLatin1(real);
    }
    void realsAsSqliteWritesThem()
    {
        QFETCH(QString, real);
        const QString vals = QStringLiteral("CREATE TABLE vals(k REAL PRIMARY KEY, v, n)");
        QVERIFY(makeDatabase(path("a.db"), {vals, "INSERT INTO vals VALUES (" + real + ", " + real + ", 1)"}));
        // DB2 holds the real's text under the same key, and n differs so the row has a second
        // changed value.
        QVERIFY(makeDatabase(path("b.db"), {vals, "INSERT INTO vals VALUES (" + real + ", CAST(" + real + " AS TEXT), 2)"}));
        QString sqliteText;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reals"));
            db.setDatabaseName(path("b.db"));
            QVERIFY(db.open());
            QSqlQuery query(QStringLiteral("SELECT v FROM vals"), db);
            QVERIFY(query.next());
            // The text SQLite made of the real, the form the workbook must show on both sides, for
            // instance 100000.0 for 100000.0.
            sqliteText = query.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("reals"));

        const Run run = compare(path("a.db"), path("b.db"));
        QCOMPARE(run.exitCode, 0);
        const XlsxReader workbook(path("report.xlsx"));
        QVERIFY2(workbook.isValid(), qPrintable(workbook.error()));
        const Rows sheet = workbook.rows(summaryLine(workbook, "vals").value(7));
        // The row shows v's two classes and n's change, so it has two values in one row, under the
        // key as SQLite writes it.
        QVERIFY2(containsInOrder(sheet, {{"Changed values (values: 2, rows: 1)"}, {"Key"},
                                         {"k=" + sqliteText, "v", sqliteText + " (real)", sqliteText + " (text)"},
                                         {"k=" + sqliteText, "n", "1", "2"}}),
                 qPrintable(sqliteText));
    }
};

// The tests need no GUI, so a QCoreApplication serves.
QTEST_GUILESS_MAIN(TestVytDbCompare)
#include "tst_vytdbcompare.moc"
