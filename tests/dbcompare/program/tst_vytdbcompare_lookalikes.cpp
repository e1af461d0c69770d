#include "dbcomparetestcase.h"

#include <QLocale>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <functional>

// Rows and values that read alike on a sheet but for their storage class, or until the cell
// limit cuts them, told apart in the workbook: each case is a table without a key and the
// same rows under an integer key, and the workbook is held against SQLite's own view of the
// rows (their storage classes and bytes): every listed row and changed value reads as its
// value, no removed row reads as an added one, the two cells of a changed value read apart,
// and a listed row names a class only where a row of the other side that reads as it holds
// another value.
class TestVytDbCompareLookalikes : public DbCompareTestCase
{
    Q_OBJECT

    using Cell = XlsxReader::Cell;
    using Line = QVector<Cell>;

    // A value as SQLite holds it, and the text a cell shows for it in full.
    struct Value {
        QString type;   // typeof()
        QString quoted; // quote(): with the type, what tells two values apart
        double amount = 0;
        QString shown;
    };
    using Row = QVector<Value>;

    static constexpr int cellLimit = 32767;

    static QString cutMark() { return QStringLiteral(" [...]"); }
    static QString differsMark() { return QStringLiteral(" [... differs in the part not shown]"); }

    static QString shownText(const QString &type, const QByteArray &bytes)
    {
        const QByteArray hex = bytes.toHex().toUpper();
        if (type == QLatin1String("null"))
            return QStringLiteral("NULL");
        if (type == QLatin1String("blob"))
            return "x'" + QString::fromLatin1(hex) + "'";
        const QString text = QString::fromUtf8(bytes);
        if (type == QLatin1String("text") && text.toUtf8() != bytes)
            return "[invalid UTF-8] x'" + QString::fromLatin1(hex) + "'";
        return text; // a number by the text SQLite makes of it
    }

    // The rows of a table as SQLite reads them, in rowid order.
    static QVector<Row> sqliteRows(const QString &file, const QString &table, const QStringList &columns)
    {
        QVector<Row> rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("view"));
            db.setDatabaseName(file);
            if (!db.open())
                return rows;
            QStringList terms;
            for (const QString &c : columns)
                terms << "typeof(" + c + ")" << "quote(" + c + ")" << "hex(" + c + ")" << c;
            QSqlQuery query("SELECT " + terms.join(", ") + " FROM " + table + " ORDER BY rowid", db);
            while (query.next()) {
                Row row;
                for (int column = 0; column < columns.size(); ++column) {
                    Value value;
                    value.type = query.value(4 * column).toString();
                    value.quoted = value.type + ':' + query.value(4 * column + 1).toString();
                    value.shown = shownText(value.type, QByteArray::fromHex(query.value(4 * column + 2).toByteArray()));
                    value.amount = query.value(4 * column + 3).toDouble();
                    row << value;
                }
                rows << row;
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("view"));
        return rows;
    }

    static QString identity(const Row &row)
    {
        QStringList parts;
        for (const Value &value : row)
            parts << value.quoted;
        return parts.join(QLatin1Char('|'));
    }

    // The rows of one side that the other does not hold, copies counted.
    static QVector<Row> onlyIn(const QVector<Row> &rows, const QVector<Row> &others)
    {
        QHash<QString, int> left;
        for (const Row &row : others)
            ++left[identity(row)];
        QVector<Row> only;
        for (const Row &row : rows) {
            if (left.value(identity(row)) > 0)
                --left[identity(row)];
            else
                only << row;
        }
        return only;
    }

    // How a cell reads the value: 0 not at all, 1 plainly, 2 with its storage class named,
    // 3 cut with the mark that says it differs further on (its class named or not).
    static int readsAs(const Cell &cell, const Value &value)
    {
        if (cell.type == XlsxReader::CellType::Number)
            return (value.type == QLatin1String("integer") || value.type == QLatin1String("real"))
                    && cell.text.toDouble() == value.amount
                ? 1
                : 0;
        const QString classMark = " (" + value.type + ")";
        for (const QString &mark : {QString(), classMark}) {
            const int plainOrMarked = mark.isEmpty() ? 1 : 2;
            if (cell.text == value.shown + mark && cell.text.size() <= cellLimit)
                return plainOrMarked;
            for (const QString &cut : {cutMark(), differsMark()}) {
                if (!cell.text.endsWith(cut + mark) || cell.text.size() > cellLimit)
                    continue;
                const QString head = cell.text.left(cell.text.size() - cut.size() - mark.size());
                if (!head.isEmpty() && value.shown.startsWith(head) && value.shown.size() + mark.size() > cellLimit)
                    return cut == differsMark() ? 3 : plainOrMarked;
            }
        }
        return 0;
    }

    // What the cell of a value would be without the mark of its storage class: a number cell
    // for a number, a text cut where the mark takes no room (the texts here are ASCII).
    static Cell unmarked(const Value &value)
    {
        if (value.type == QLatin1String("integer") || value.type == QLatin1String("real"))
            return {QString::number(value.amount, 'g', 17), XlsxReader::CellType::Number};
        if (value.shown.size() <= cellLimit)
            return {value.shown, XlsxReader::CellType::Text};
        return {value.shown.left(cellLimit - cutMark().size()) + cutMark(), XlsxReader::CellType::Text};
    }

    // Whether two cells read alike: a number cell as a spreadsheet shows its amount.
    static bool readAlike(const Cell &a, const Cell &b)
    {
        const auto number = XlsxReader::CellType::Number;
        const auto shown = [](const Cell &cell) {
            return cell.type == XlsxReader::CellType::Number
                ? QString::number(cell.text.toDouble(), 'g', QLocale::FloatingPointShortest)
                : cell.text;
        };
        if (a.type == number && b.type == number)
            return a.text.toDouble() == b.text.toDouble();
        return shown(a) == shown(b);
    }

    static bool linesAlike(const Line &a, const Line &b)
    {
        for (int column = 0; column < std::max(a.size(), b.size()); ++column) {
            if (!readAlike(a.value(column), b.value(column)))
                return false;
        }
        return true;
    }

    // The lines of the section whose heading starts so: below its column headings, up to
    // the first empty row.
    static QVector<Line> section(const XlsxReader::CellRows &rows, const QString &heading)
    {
        for (int i = 0; i < rows.size(); ++i) {
            if (!rows[i].value(0).text.startsWith(heading))
                continue;
            QVector<Line> lines;
            for (int row = i + 2; row < rows.size(); ++row) {
                const bool empty = std::all_of(rows[row].begin(), rows[row].end(),
                                               [](const Cell &cell) { return cell.text.isEmpty(); });
                if (empty)
                    break;
                lines << rows[row];
            }
            return lines;
        }
        return {};
    }

    // Pairs each listed line with a row of SQLite's that it reads as, each row once; gives
    // the row of each line, empty when there is no such pairing.
    static QVector<Row> pairLines(const QVector<Line> &lines, const QVector<Row> &rows)
    {
        QVector<int> pairedRow(lines.size(), -1);
        QVector<bool> used(rows.size(), false);
        const std::function<bool(int)> pair = [&](int line) {
            if (line == lines.size())
                return true;
            for (int row = 0; row < rows.size(); ++row) {
                if (used[row])
                    continue;
                bool reads = true;
                for (int column = 0; column < rows[row].size() && reads; ++column) {
                    const int read = readsAs(lines[line].value(column), rows[row][column]);
                    reads = read == 1 || read == 2;
                }
                if (!reads)
                    continue;
                used[row] = true;
                pairedRow[line] = row;
                if (pair(line + 1))
                    return true;
                used[row] = false;
            }
            return false;
        };
        if (lines.size() != rows.size() || !pair(0))
            return {};
        QVector<Row> paired;
        for (int row : pairedRow)
            paired << rows[row];
        return paired;
    }

    // A line with the storage class marks taken off, as it would read unmarked.
    static Line unmarkedLine(const Line &line, const Row &row)
    {
        Line plain = line;
        for (int column = 0; column < row.size(); ++column) {
            if (readsAs(line.value(column), row[column]) == 2)
                plain[column] = unmarked(row[column]);
        }
        return plain;
    }

    // The removed and added rows of a table's sheet against SQLite's: empty when they hold.
    static QString checkListedRows(const XlsxReader::CellRows &sheet, const QVector<Row> &removed,
                                   const QVector<Row> &added)
    {
        const QVector<Line> removedLines = section(sheet, QStringLiteral("Rows removed: only in DB1"));
        const QVector<Line> addedLines = section(sheet, QStringLiteral("Rows added: only in DB2"));
        const QVector<Row> removedRows = pairLines(removedLines, removed);
        const QVector<Row> addedRows = pairLines(addedLines, added);
        if (removedRows.size() != removed.size() || addedRows.size() != added.size())
            return QStringLiteral("the listed rows do not read as SQLite's rows");
        for (const Line &removedLine : removedLines) {
            for (const Line &addedLine : addedLines) {
                if (linesAlike(removedLine, addedLine))
                    return QStringLiteral("a removed row reads as an added row: ") + removedLine.value(0).text.left(40);
            }
        }
        // A class named only where a row of the other side that reads as this one unmarked
        // holds another value in that column.
        const auto unneededMark = [](const QVector<Line> &lines, const QVector<Row> &rows, const QVector<Line> &others,
                                     const QVector<Row> &otherRows) {
            for (int i = 0; i < lines.size(); ++i) {
                for (int column = 0; column < rows[i].size(); ++column) {
                    if (readsAs(lines[i].value(column), rows[i][column]) != 2)
                        continue;
                    bool needed = false;
                    for (int j = 0; j < others.size() && !needed; ++j)
                        needed = otherRows[j][column].quoted != rows[i][column].quoted
                            && linesAlike(unmarkedLine(lines[i], rows[i]), unmarkedLine(others[j], otherRows[j]));
                    if (!needed)
                        return true;
                }
            }
            return false;
        };
        if (unneededMark(removedLines, removedRows, addedLines, addedRows)
            || unneededMark(addedLines, addedRows, removedLines, removedRows))
            return QStringLiteral("a cell names its class where no row alike of the other side holds another value");
        return {};
    }

    // The changed values of the keyed table against SQLite's rows of the same key.
    static QString checkChangedValues(const XlsxReader::CellRows &sheet, const QVector<Row> &rows1,
                                      const QVector<Row> &rows2, const QStringList &columns)
    {
        const QVector<Line> lines = section(sheet, QStringLiteral("Changed values ("));
        int expected = 0;
        for (int id = 0; id < std::min(rows1.size(), rows2.size()); ++id) {
            for (int column = 1; column < columns.size() + 1; ++column) {
                const Value &value1 = rows1[id][column];
                const Value &value2 = rows2[id][column];
                if (value1.quoted == value2.quoted)
                    continue;
                ++expected;
                const QString key = QStringLiteral("id=%1").arg(id + 1);
                const auto line = std::find_if(lines.begin(), lines.end(), [&](const Line &line) {
                    return line.value(0).text == key && line.value(1).text == columns[column - 1];
                });
                if (line == lines.end())
                    return "no changed value " + key + " " + columns[column - 1];
                const int read1 = readsAs(line->value(2), value1);
                const int read2 = readsAs(line->value(3), value2);
                if (read1 == 0 || read2 == 0)
                    return "a changed value does not read as SQLite's value: " + key;
                // Saying that they differ further on holds only where their texts do.
                const bool differsFurther = value1.shown != value2.shown;
                if ((read1 == 3 || read2 == 3) && !differsFurther)
                    return "the values of " + key + " are said to differ in the part not shown";
                if (readAlike(line->value(2), line->value(3)) && !(read1 == 3 && read2 == 3))
                    return "the two sides of " + key + " read alike";
            }
        }
        return lines.size() == expected ? QString() : QStringLiteral("changed values listed: %1").arg(lines.size());
    }

private Q_SLOTS:
    void rowsAlikeToldApart_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QStringList>("rows1"); // of DB1 and DB2, as SQL row values
        QTest::addColumn<QStringList>("rows2");

        QTest::newRow("an integer and a real crossed over two texts")
            << 2 << QStringList{"(1, 'a')", "(1.0, 'b')"} << QStringList{"(1.0, 'a')", "(1, 'b')"};
        QTest::newRow("an integer and a real crossed over two columns")
            << 2 << QStringList{"(1, 1.0)", "(1.0, 1)"} << QStringList{"(1, 1)", "(1.0, 1.0)"};
        QTest::newRow("one row against two of the other side alike, in two classes")
            << 2 << QStringList{"(1, 'a')"} << QStringList{"(1.0, 'a')", "('1', 'a')"};
        QTest::newRow("NULL and the text NULL, with numbers beside them")
            << 2 << QStringList{"(NULL, 1)"} << QStringList{"('NULL', 1)", "(NULL, 1.0)"};
        // Told apart from NULL, though the other side holds the same text in a row alike too.
        QTest::newRow("the text NULL against NULL, each side holding both")
            << 3 << QStringList{"('NULL', 1, 5)", "(NULL, 1, 5.0)"} << QStringList{"(NULL, 1, 5)", "('NULL', 1, 5.0)"};
        QTest::newRow("alike in some columns only, copies counted")
            << 3 << QStringList{"(1, 'x''01''', 2)", "(1, 'x''01''', 2)", "(7, 'q', 1)"}
            << QStringList{"(1.0, x'01', 2)", "(7, 'q', 1.0)"};
        QTest::newRow("rows that read apart carry no mark")
            << 2 << QStringList{"(1, 'a')", "(2.5, 'b')"} << QStringList{"(2, 'a')", "(2.5, 'c')"};

        // Past the cell limit: the storage class follows the cut.
        const QString blob = QStringLiteral("CAST(printf('%.20000c', 'Q') AS BLOB)");
        QTest::newRow("a 20,000-byte blob against the text that spells it")
            << 2 << QStringList{"(" + blob + ", 1)"} << QStringList{"('x''' || hex(" + blob + ") || '''', 1)"};
        const QString invalid = QStringLiteral("(x'FF' || CAST(printf('%.19999c', 'Q') AS BLOB))");
        QTest::newRow("a 20,000-byte text not valid UTF-8 against the text written for it")
            << 2 << QStringList{"(CAST(" + invalid + " AS TEXT), 1)"}
            << QStringList{"('[invalid UTF-8] x''' || hex(" + invalid + ") || '''', 1)"};
        QTest::newRow("a 20,000-byte blob against a text that spells another, alike until the cut")
            << 2 << QStringList{"(" + blob + ", 1)"}
            << QStringList{"('x''' || hex(CAST(printf('%.19999c', 'Q') AS BLOB)) || '52''', 1)"};
    }
    void rowsAlikeToldApart()
    {
        QFETCH(int, columns);
        QFETCH(QStringList, rows1);
        QFETCH(QStringList, rows2);
        QStringList names;
        for (int column = 0; column < columns; ++column)
            names << QStringLiteral("c%1").arg(column);
        const auto statements = [&names](const QStringList &rows) {
            return QStringList{"CREATE TABLE t(" + names.join(", ") + ")", "INSERT INTO t VALUES " + rows.join(", "),
                               "CREATE TABLE k(id INTEGER PRIMARY KEY, " + names.join(", ") + ")",
                               "INSERT INTO k SELECT rowid, * FROM t"};
        };
        QVERIFY(makeDatabase(path("a.db"), statements(rows1)));
        QVERIFY(makeDatabase(path("b.db"), statements(rows2)));

        const Run run = compare(path("a.db"), path("b.db"));
        QCOMPARE(run.exitCode, 0);
        const XlsxReader workbook(path("report.xlsx"));
        QVERIFY2(workbook.isValid(), qPrintable(workbook.error()));

        const QVector<Row> t1 = sqliteRows(path("a.db"), QStringLiteral("t"), names);
        const QVector<Row> t2 = sqliteRows(path("b.db"), QStringLiteral("t"), names);
        QCOMPARE(t1.size(), rows1.size());
        const XlsxReader::CellRows keyless = workbook.cells(summaryLine(workbook, QStringLiteral("t")).value(7));
        QStringList faults{checkListedRows(keyless, onlyIn(t1, t2), onlyIn(t2, t1))};

        // Under the key: rows of one side only, and changed values.
        const QVector<Row> k1 = sqliteRows(path("a.db"), QStringLiteral("k"), QStringList{"id"} + names);
        const QVector<Row> k2 = sqliteRows(path("b.db"), QStringLiteral("k"), QStringList{"id"} + names);
        const XlsxReader::CellRows keyed = workbook.cells(summaryLine(workbook, QStringLiteral("k")).value(7));
        const int common = std::min(k1.size(), k2.size());
        faults << "keyed: " + checkListedRows(keyed, k1.mid(common), k2.mid(common))
               << "keyed: " + checkChangedValues(keyed, k1, k2, names);
        QVERIFY2(faults == (QStringList{QString(), "keyed: ", "keyed: "}), qPrintable(faults.join(" / ")));
    }
};

QTEST_GUILESS_MAIN(TestVytDbCompareLookalikes)
#include "tst_vytdbcompare_lookalikes.moc"
