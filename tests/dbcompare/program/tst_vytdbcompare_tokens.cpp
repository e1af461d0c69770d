#include "fixturefiles.h"
#include "randomdefinitions.h"
#include "xlsxreader.h"

#include <array>
#include <functional>

#include <QProcess>
#include <QRegularExpression>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlError>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using Rows = QVector<QStringList>;

// What SQLite itself makes of a text, on a database of its own in memory that holds the
// table t(a, b, e5, x, g): whether it takes a statement, the program it compiles a select
// into, the names of that select's columns and a table's columns as its catalogue gives
// them. Names and catalogue texts are taken without white space: SQLite names a column that
// has no alias by the text of its expression, and keeps a declared type and a DEFAULT as
// written. Two texts of the same tokens read alike; a blank whose removal makes other
// tokens gives another program or other names, or a text that SQLite does not take. What
// SQLite keeps as written is read as it is: the names of a view's columns, and the text of
// an unnamed CHECK as its error message gives it.
class SqliteReading
{
public:
    SqliteReading()
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection());
            db.setDatabaseName(QStringLiteral(":memory:"));
            m_ok = db.open() && run(QStringLiteral("CREATE TABLE t(a, b, e5, x, g)"));
        }
    }
    ~SqliteReading() { QSqlDatabase::removeDatabase(connection()); }

    bool isValid() const { return m_ok; }

    bool run(const QString &statement) const
    {
        QSqlQuery query(QSqlDatabase::database(connection()));
        return query.exec(statement);
    }

    // The select's program and column names; empty when SQLite does not take the select.
    QString select(const QString &select) const
    {
        QSqlQuery query(QSqlDatabase::database(connection()));
        if (!query.exec(QStringLiteral("EXPLAIN ") + select))
            return {};
        QStringList program;
        while (query.next()) {
            QStringList instruction; // opcode and operands; not the address and comment
            for (int column = 1; column <= 6; ++column)
                instruction << query.value(column).toString();
            if (instruction.constFirst() == QLatin1String("Transaction"))
                instruction[3].clear(); // the schema's version, which each statement here changes
            program << instruction.join(QLatin1Char('|'));
        }
        if (!query.exec(select))
            return {};
        QStringList names;
        for (int column = 0; column < query.record().count(); ++column)
            names << withoutWhiteSpace(query.record().fieldName(column));
        return program.join(QLatin1Char('\n')) + QStringLiteral("\nnames: ") + names.join(QLatin1Char(','));
    }

    // The names of a view's result columns, exactly as SQLite gives them.
    QStringList viewColumns(const QString &view) const
    {
        QSqlQuery query(QSqlDatabase::database(connection()));
        query.exec(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(view));
        QStringList names;
        while (query.next())
            names << query.value(0).toString();
        return names;
    }

    // The text that SQLite puts into the message of a failing CHECK, after the insert fails
    // it; empty when the insert fails otherwise, or not at all.
    QString checkMessage(const QString &insert) const
    {
        QSqlQuery query(QSqlDatabase::database(connection()));
        if (query.exec(insert))
            return {};
        static const QString failed = QStringLiteral("CHECK constraint failed: ");
        const QString message = query.lastError().databaseText();
        return message.startsWith(failed) ? message.mid(failed.size()) : QString();
    }

    QString catalogue(const QString &table) const
    {
        QSqlQuery query(QSqlDatabase::database(connection()));
        query.exec(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo('%1')").arg(table));
        QStringList columns;
        while (query.next()) {
            for (int column = 0; column < 6; ++column)
                columns << withoutWhiteSpace(query.value(column).toString());
        }
        return columns.join(QLatin1Char('|'));
    }

private:
    static QString connection() { return QStringLiteral("reading"); }
    static QString withoutWhiteSpace(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); }

    bool m_ok = false;
};

// Schema definitions read as SQLite's tokenizer reads them: texts whose tokens are the same
// are one definition, whatever white space lies between the tokens, and a blank that keeps
// two tokens apart is no layout. The comparison program runs as a child process on SQLite
// files made here.
class TestVytDbCompareTokens : public QObject
{
    Q_OBJECT

    // One schema object in both databases, whether SQLite reads its two texts alike, and
    // what it keeps of them as written.
    struct Pair {
        QString object; // as the Summary names it: "view v1"
        std::array<QString, 2> texts;
        bool same = false;
        // What the Summary says of an object read alike: "column names differ" for a view,
        // its table's schema differences for a table ("unnamed CHECK texts: ..."); empty for none.
        QString kept;
    };

    QScopedPointer<QTemporaryDir> m_dir;

    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Runs the program on the two databases; the Summary's rows, empty when it failed.
    Rows compare(const QStringList &db1, const QStringList &db2, QString &error)
    {
        if (!FixtureFiles::makeDatabase(path("a.db"), db1) || !FixtureFiles::makeDatabase(path("b.db"), db2)) {
            error = QStringLiteral("the databases cannot be made");
            return {};
        }
        QProcess program;
        program.start(QStringLiteral(VYT_DBCOMPARE), {"-d", path("a.db"), "-c", path("b.db"), "-o", path("report.xlsx")});
        if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0) {
            error = QStringLiteral("the program failed: ") + QString::fromUtf8(program.readAllStandardError());
            return {};
        }
        const XlsxReader workbook(path("report.xlsx"));
        if (!workbook.isValid())
            error = workbook.error();
        return workbook.rows(QStringLiteral("Summary"));
    }

    // The objects that the Summary's schema section lists as defined otherwise or as naming
    // their columns otherwise, with what it says of them.
    static QHash<QString, QString> differingObjects(const Rows &summary)
    {
        QHash<QString, QString> objects;
        for (const QStringList &row : summary) {
            if (row.value(1) == QLatin1String("definition differs") || row.value(1) == QLatin1String("column names differ"))
                objects.insert(row.value(0), row.value(1));
        }
        return objects;
    }

    static QStringList summaryLine(const Rows &summary, const QString &table)
    {
        for (const QStringList &row : summary) {
            if (row.value(0) == table && row.value(1) == QLatin1String("in both"))
                return row;
        }
        return {};
    }

    static Pair bodyPair(RandomDefinitions &random, const SqliteReading &reading, const QString &type, int number);
    static Pair tablePair(RandomDefinitions &random, const SqliteReading &reading, int number);
    static QString mismatch(const Pair &pair, const QHash<QString, QString> &differing, const Rows &summary);

private Q_SLOTS:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }

    void whiteSpace_data();
    void whiteSpace();
    void againstSqlite();
    void constraintNamesAsSqlite_data();
    void constraintNamesAsSqlite();
};

void TestVytDbCompareTokens::whiteSpace_data()
{
    QTest::addColumn<QStringList>("db1");
    QTest::addColumn<QStringList>("db2");
    QTest::addColumn<QString>("differs");    // the object listed in the schema section; empty when none is
    QTest::addColumn<QString>("difference"); // what the section says of it
    QTest::addColumn<QString>("part");       // the schema differences of table t's line; empty when none

    const auto table = [](const char *columns) { return QStringList{QStringLiteral("CREATE TABLE t(%1)").arg(columns)}; };
    const auto view = [](const char *select) { return QStringList{QStringLiteral("CREATE VIEW v AS SELECT %1").arg(select)}; };
    const auto viewOfT = [](const char *select) {
        return QStringList{"CREATE TABLE t(a, b)", QStringLiteral("CREATE VIEW v AS SELECT %1 FROM t").arg(select)};
    };
    const auto trigger = [](const char *select) {
        return QStringList{"CREATE TABLE t(a)",
                           QStringLiteral("CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT %1; END").arg(select)};
    };
    const auto alike = [](const char *name, const QStringList &db1, const QStringList &db2) {
        QTest::newRow(name) << db1 << db2 << QString() << QString() << QString();
    };
    const auto definitionDiffers = [](const char *name, const QStringList &db1, const QStringList &db2, const char *object,
                                      const char *part) {
        QTest::newRow(name) << db1 << db2 << object << "definition differs" << part;
    };
    alike("a quoted name before a word", table("\"a\"INTEGER"), table("\"a\" INTEGER"));
    alike("an operator before a comment", view("2+/*c*/1 AS s"), view("2+ /*c*/1 AS s"));
    alike("two operators", view("1 * -2 AS s"), view("1 *-2 AS s"));
    alike("an operator before a number with a leading dot", view("1 >= .5 AS s"), view("1 >=.5 AS s"));
    alike("a string before a word", table("a DEFAULT 'x'NOT NULL"), table("a DEFAULT 'x' NOT NULL"));
    alike("two bracketed names", table("[a] [b]"), table("[a][b]"));
    // What the catalogue reports of a column reads as the definition does.
    alike("DEFAULT expression", table("a DEFAULT (1+2)"), table("a DEFAULT (1 + 2)"));
    alike("DEFAULT function call", table("a DEFAULT (datetime('now'))"), table("a DEFAULT (datetime( 'now' ))"));
    alike("type with two arguments", table("a NUMERIC(10,2)"), table("a NUMERIC(10, 2)"));
    alike("type and its argument apart", table("a VARCHAR(10)"), table("a VARCHAR (10)"));
    // 1.e5 is the real 100000.0; 1. e5 is 1.0 in a column named e5.
    definitionDiffers("a number's exponent apart, in a view", view("1.e5"), view("1. e5"), "view v", "");
    definitionDiffers("a number's exponent apart, in a trigger", trigger("1.e5"), trigger("1. e5"), "trigger tr",
                      "trigger tr differs");

    // A vertical tab in a run of white space is white space; where a token would start,
    // SQLite takes none.
    alike("a vertical tab after a blank, in a view", view("1 \v+ 2 AS s"), view("1 + 2 AS s"));
    alike("a vertical tab after the line end of a comment", view("1 --c\n\v+ 2 AS s"), view("1 --c\n+ 2 AS s"));
    alike("vertical tabs after a tab, in a trigger", trigger("1\t\v\v+ 2"), trigger("1 + 2"));
    alike("a vertical tab in a table", table("a \vINTEGER, b"), table("a INTEGER, b"));

    // SQLite names a view's column without an alias by its text as written.
    QTest::newRow("a view's column without an alias") << viewOfT("a+b") << viewOfT("a + b") << "view v"
                                                      << "column names differ" << QString();
    QTest::newRow("a comment in a view's column") << viewOfT("a+/*c*/b") << viewOfT("a+/* c */b") << "view v"
                                                  << "column names differ" << QString();
    alike("a view's column with an alias", viewOfT("a+b AS s"), viewOfT("a + b AS s"));
    alike("a view that names its columns", QStringList{"CREATE TABLE t(a, b)", "CREATE VIEW v(s) AS SELECT a+b FROM t"},
          QStringList{"CREATE TABLE t(a, b)", "CREATE VIEW v(s) AS SELECT a + b FROM t"});

    // SQLite names an unnamed CHECK by its text, which it puts into its error message.
    QTest::newRow("an unnamed CHECK") << table("a CHECK (a>0)") << table("a CHECK (a > 0)") << QString() << QString()
                                      << "unnamed CHECK texts: (a>0) in DB1, (a > 0) in DB2";
    QTest::newRow("an unnamed CHECK after a named one") << table("a CONSTRAINT c CHECK (a>0), b CHECK (b>0)")
                                                        << table("a CONSTRAINT c CHECK (a > 0), b CHECK (b > 0)") << QString()
                                                        << QString() << "unnamed CHECK texts: (b>0) in DB1, (b > 0) in DB2";
    alike("white space at the ends of a CHECK", table("a CHECK ( a>0 \v)"), table("a CHECK (a>0)"));
    alike("a named CHECK", table("a CONSTRAINT c CHECK (a>0)"), table("a CONSTRAINT c CHECK (a > 0)"));
    alike("a CHECK in a named column constraint", table("a CONSTRAINT c NOT NULL CHECK (a>0)"),
          table("a CONSTRAINT c NOT NULL CHECK (a > 0)"));
    // Its text starts with a string, and SQLite keeps only what the string holds.
    alike("a CHECK that starts with a string", table("a, CHECK ('x '  ||  a <> 'x ')"), table("a, CHECK ('x ' || a <> 'x ')"));
}

void TestVytDbCompareTokens::whiteSpace()
{
    QFETCH(QStringList, db1);
    QFETCH(QStringList, db2);
    QFETCH(QString, differs);
    QFETCH(QString, difference);
    QFETCH(QString, part);

    QString error;
    const Rows summary = compare(db1, db2, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString result = summary.value(3).value(1);
    if (differs.isEmpty() && part.isEmpty()) {
        QCOMPARE(result, QStringLiteral("No differences: both databases hold the same tables with the same columns and rows."));
        return;
    }
    QVERIFY2(result.startsWith(QStringLiteral("Differences in ")), qPrintable(result));
    QHash<QString, QString> objects;
    if (!differs.isEmpty())
        objects.insert(differs, difference);
    QCOMPARE(differingObjects(summary), objects);
    QCOMPARE(summaryLine(summary, QStringLiteral("t")).value(8), part);
}

// A view or a trigger whose body selects a random list, in two layouts of its tokens.
TestVytDbCompareTokens::Pair TestVytDbCompareTokens::bodyPair(RandomDefinitions &random, const SqliteReading &reading,
                                                              const QString &type, int number)
{
    const QString name = (type == QLatin1String("view") ? QStringLiteral("v%1") : QStringLiteral("tr%1")).arg(number);
    const std::array<QString, 2> selects = random.renderedTwice(random.selectList());
    Pair pair{type + QLatin1Char(' ') + name};
    QString readings[2];
    QStringList columns[2];
    for (int side = 0; side < 2; ++side) {
        const QString body = "SELECT" + random.layout() + selects[side] + random.layout() + "FROM t\n";
        pair.texts[side] = type == QLatin1String("view")
            ? "CREATE VIEW " + name + " AS " + body
            : "CREATE TRIGGER " + name + " AFTER INSERT ON t BEGIN" + random.layout() + body + "; END";
        if (!reading.run(pair.texts[side]))
            continue;
        if (type == QLatin1String("view"))
            columns[side] = reading.viewColumns(name);
        if (reading.run("DROP " + type + QLatin1Char(' ') + name))
            readings[side] = reading.select(body);
    }
    pair.same = readings[0] == readings[1];
    if (pair.same && columns[0] != columns[1])
        pair.kept = QStringLiteral("column names differ");
    return readings[0].isEmpty() || readings[1].isEmpty() ? Pair() : pair;
}

// A table with a declared type, a DEFAULT and a CHECK, in two layouts of their tokens. The
// CHECK fails for a row with g = 7, so that SQLite's message shows the text it keeps.
TestVytDbCompareTokens::Pair TestVytDbCompareTokens::tablePair(RandomDefinitions &random, const SqliteReading &reading,
                                                               int number)
{
    const QString name = QStringLiteral("t%1").arg(number);
    const std::array<QString, 2> types = random.renderedTwice(random.declaredType());
    const std::array<QString, 2> values = random.renderedTwice(random.defaultValue());
    const std::array<QString, 2> conditions = random.renderedTwice(random.expression(true));
    Pair pair{QStringLiteral("table ") + name};
    QString readings[2];
    QString messages[2];
    for (int side = 0; side < 2; ++side) {
        pair.texts[side] = "CREATE TABLE " + name + "(a " + types[side] + " DEFAULT (" + values[side] + "\n)," + random.layout()
            + "b, e5, x, g CHECK (" + conditions[side] + "\nAND g IS NOT 7))";
        if (!reading.run(pair.texts[side]))
            continue;
        const QString catalogue = reading.catalogue(name);
        messages[side] = reading.checkMessage("INSERT INTO " + name + "(g) VALUES (7)");
        const QString value = reading.select("SELECT (" + values[side] + "\n)");
        const QString condition = reading.select("SELECT (" + conditions[side] + "\n) FROM t");
        if (reading.run("DROP TABLE " + name) && !messages[side].isEmpty() && !value.isEmpty() && !condition.isEmpty())
            readings[side] = catalogue + value + condition;
    }
    pair.same = readings[0] == readings[1];
    if (pair.same && messages[0] != messages[1])
        pair.kept = QStringLiteral("unnamed CHECK texts: (%1) in DB1, (%2) in DB2").arg(messages[0], messages[1]);
    return readings[0].isEmpty() || readings[1].isEmpty() ? Pair() : pair;
}

// Empty when the program's report says of the pair what SQLite's reading says.
QString TestVytDbCompareTokens::mismatch(const Pair &pair, const QHash<QString, QString> &differing, const Rows &summary)
{
    const QString texts = QStringLiteral("\n  DB1: ") + pair.texts[0] + QStringLiteral("\n  DB2: ") + pair.texts[1];
    const bool isTable = pair.object.startsWith(QLatin1String("table "));
    const QString expected = !pair.same ? QStringLiteral("definition differs") : (isTable ? QString() : pair.kept);
    const QString listed = differing.value(pair.object);
    if (listed != expected)
        return pair.object + QStringLiteral(" reported as \"%1\", not \"%2\"").arg(listed, expected) + texts;
    if (!pair.same || !isTable)
        return {};
    // A table defined alike differs in nothing else of its declaration either, but in the
    // texts that SQLite keeps.
    const QString table = pair.object.mid(6);
    const QStringList line = summaryLine(summary, table);
    if (line.value(3) != QLatin1String("none") || line.value(8) != pair.kept)
        return pair.object + QStringLiteral(": ") + line.join(QStringLiteral(" | ")) + QStringLiteral("\n  expected: ")
            + pair.kept + texts;
    return {};
}

// Random pairs of definitions with and without blanks between their tokens, in views,
// trigger bodies and tables (declared types, DEFAULT, CHECK): the program reports a pair as
// differing exactly when SQLite reads its two texts otherwise, and a pair read alike by
// what SQLite keeps as written where that differs: a view's column names, a CHECK's text.
void TestVytDbCompareTokens::againstSqlite()
{
    const SqliteReading reading;
    QVERIFY(reading.isValid());
    RandomDefinitions random(20240610);
    QVector<Pair> pairs;
    QStringList db1{"CREATE TABLE t(a, b, e5, x, g)"};
    QStringList db2 = db1;
    int differing = 0;
    int kept = 0;
    const auto add = [&](const std::function<Pair(int)> &make, int count) {
        for (int made = 0, tries = 0; made < count && tries < count * 20; ++tries) {
            const Pair pair = make(static_cast<int>(pairs.size()) + 1);
            if (pair.object.isEmpty())
                continue;
            pairs << pair;
            db1 << pair.texts[0];
            db2 << pair.texts[1];
            differing += pair.same ? 0 : 1;
            kept += pair.kept.isEmpty() ? 0 : 1;
            ++made;
        }
    };
    add([&](int number) { return bodyPair(random, reading, QStringLiteral("view"), number); }, 200);
    add([&](int number) { return bodyPair(random, reading, QStringLiteral("trigger"), number); }, 100);
    add([&](int number) { return tablePair(random, reading, number); }, 100);
    QCOMPARE(pairs.size(), 400);
    // Both kinds of pair are there in numbers.
    QVERIFY2(differing >= 40 && differing <= 360, qPrintable(QString::number(differing)));
    // And pairs that differ only in what SQLite keeps as written.
    QVERIFY2(kept >= 20, qPrintable(QString::number(kept)));

    // One transaction each, so that the files are made without a disk write per object.
    db1 = QStringList{"BEGIN"} + db1 + QStringList{"COMMIT"};
    db2 = QStringList{"BEGIN"} + db2 + QStringList{"COMMIT"};
    QString error;
    const Rows summary = compare(db1, db2, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QHash<QString, QString> listed = differingObjects(summary);
    QStringList wrong;
    for (const Pair &pair : pairs) {
        const QString problem = mismatch(pair, listed, summary);
        if (!problem.isEmpty())
            wrong << problem;
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 of %2 pairs reported wrongly, %3 of them differing; first:\n")
                                             .arg(wrong.size()).arg(pairs.size()).arg(differing)
                                         + QStringList(wrong.mid(0, 8)).join(QLatin1Char('\n'))));
}

// Which CHECK a CONSTRAINT name holds for, as SQLite reads it: up to the next column, or
// up to the comma between two table constraints; the comma after the last column does not
// end it. Each definition has a CHECK that fails for a = 0, written without blanks in DB1
// and with them in DB2: its text differs on the Summary exactly when SQLite's message gives
// that text, not a name.
void TestVytDbCompareTokens::constraintNamesAsSqlite_data()
{
    QTest::addColumn<QString>("columns"); // %1 stands for the CHECK's condition
    QTest::addColumn<bool>("named");      // as SQLite names it, asserted against its message
    QTest::newRow("a column's name, on to the first table CHECK") << "a INT CONSTRAINT c1 NOT NULL, CHECK (%1)" << true;
    QTest::newRow("the last column's name, a column before it") << "b, a INT CONSTRAINT c1 NOT NULL, CHECK (%1)" << true;
    QTest::newRow("the last column's name, on through a table constraint") << "a CONSTRAINT c1, UNIQUE (a) CHECK (%1)" << true;
    QTest::newRow("the last column's name, not past a table constraint's comma")
        << "a CONSTRAINT c1, CHECK (a IS NOT 5), CHECK (%1)" << false;
    QTest::newRow("a column's name, not past the next column") << "a CONSTRAINT c1 NOT NULL, b, CHECK (%1)" << false;
    QTest::newRow("a table constraint's name, not past its comma") << "a, CONSTRAINT c1 UNIQUE (a), CHECK (%1)" << false;
    QTest::newRow("a table constraint's name, on without a comma") << "a, CONSTRAINT c1 UNIQUE (a) CHECK (%1)" << true;
    QTest::newRow("a column's name, on within the column") << "a CONSTRAINT c1 NOT NULL CHECK (%1)" << true;
    QTest::newRow("a column's name, not in the next column's CHECK") << "b CONSTRAINT c1, a CHECK (%1)" << false;
    QTest::newRow("the last column's name, on to a quoted CHECK") << "a CONSTRAINT \"c1\" DEFAULT 1, CHECK (%1)" << true;
}

void TestVytDbCompareTokens::constraintNamesAsSqlite()
{
    QFETCH(QString, columns);
    QFETCH(bool, named);
    const SqliteReading reading;
    QVERIFY(reading.isValid());
    const std::array<QString, 2> conditions{QStringLiteral("a<>0"), QStringLiteral("a <> 0")};
    QStringList definitions;
    QString messages[2];
    for (int side = 0; side < 2; ++side) {
        definitions << QStringLiteral("CREATE TABLE c(%1)").arg(columns.arg(conditions[side]));
        QVERIFY2(reading.run(definitions.last()), qPrintable(definitions.last()));
        messages[side] = reading.checkMessage(QStringLiteral("INSERT INTO c(a) VALUES (0)"));
        QVERIFY(reading.run(QStringLiteral("DROP TABLE c")));
    }
    QCOMPARE(messages[0] == QLatin1String("c1"), named);
    QCOMPARE(messages[1] == QLatin1String("c1"), named);

    QString error;
    const Rows summary = compare({definitions[0]}, {definitions[1]}, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString kept = named ? QString() : QStringLiteral("unnamed CHECK texts: (%1) in DB1, (%2) in DB2").arg(messages[0], messages[1]);
    QCOMPARE(summaryLine(summary, QStringLiteral("c")).value(8), kept);
}

QTEST_GUILESS_MAIN(TestVytDbCompareTokens)
#include "tst_vytdbcompare_tokens.moc"
