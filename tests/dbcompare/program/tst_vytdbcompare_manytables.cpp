#include "dbcomparetestcase.h"

#include <sys/resource.h>

#include <QRegularExpression>
#include <QSet>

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
// The comparison program on many tables: a sheet for each table that differs, under a limit
// of open files, and sheet names that a spreadsheet takes.
class TestVytDbCompareManyTables : public DbCompareTestCase
{
    Q_OBJECT

    // Runs the program on an empty DB1 and a DB2 that holds a table of one row for each name.
    void compareTablesNamed(const QStringList &names)
    {
        QStringList statements;
        for (const QString &name : names) {
            const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
            statements << "CREATE TABLE " + quoted + "(x)" << "INSERT INTO " + quoted + " VALUES (1)";
        }
        QVERIFY(makeDatabase(path("a.db"), {}));
        QVERIFY(makeDatabase(path("b.db"), statements));
        const Run run = compare(path("a.db"), path("b.db"));
        QCOMPARE(run.exitCode, 0);
    }

private Q_SLOTS:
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
        compareTablesNamed(names);
        if (QTest::currentTestFailed())
            return;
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

    // Every table's link on the summary leads to the table's own sheet, as the workbook's
    // XML gives the link's place, whatever the table's name holds.
    void summaryLinksReachTheirSheets_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("#") << QStringList{"#h", "a#b", "##"};
        QTest::newRow("apostrophe") << QStringList{"it's", "'", "a''b"};
        QTest::newRow("!") << QStringList{"a!b", "!", "x!A1"};
        QTest::newRow("blanks") << QStringList{"a b", " lead", "trail "};
        QTest::newRow("folded alike") << QStringList{QStringLiteral("Stra\u00DFe"), "STRASSE", QStringLiteral("\u01C4"), QStringLiteral("\u01C6")};
        QTest::newRow("all of them") << QStringList{"'#! x", "#'!", QStringLiteral("#\u00DF'"), QStringLiteral("#SS'")};
    }
    void summaryLinksReachTheirSheets()
    {
        QFETCH(QStringList, names);
        compareTablesNamed(names);
        if (QTest::currentTestFailed())
            return;
        const XlsxReader workbook(path("report.xlsx"));
        QVERIFY2(workbook.isValid(), qPrintable(workbook.error()));
        const Rows summary = workbook.rows(QStringLiteral("Summary"));
        const QVector<XlsxReader::Link> links = workbook.links(QStringLiteral("Summary"));
        QCOMPARE(links.size(), names.size());
        QSet<QString> reached;
        for (const XlsxReader::Link &link : links) {
            // 'name'!A1, an apostrophe in the name doubled
            static const QRegularExpression place(QStringLiteral("^'((?:[^']|'')+)'!A1$"));
            const QRegularExpressionMatch match = place.match(link.location);
            QVERIFY2(match.hasMatch(), qPrintable(link.location));
            const QString sheet = match.captured(1).replace(QStringLiteral("''"), QStringLiteral("'"));
            QVERIFY2(workbook.sheetNames().contains(sheet), qPrintable(link.location));
            // The link is the table's line's sheet cell, and the sheet is that table's.
            const QStringList line = summary.value(link.row);
            QCOMPARE(link.column, 7);
            QCOMPARE(line.value(7), sheet);
            QVERIFY2(names.contains(line.value(0)), qPrintable(line.value(0)));
            QCOMPARE(workbook.rows(sheet).value(0), (QStringList{"Table", line.value(0)}));
            reached.insert(line.value(0));
        }
        QCOMPARE(reached.size(), names.size());
    }
};

QTEST_GUILESS_MAIN(TestVytDbCompareManyTables)
#include "tst_vytdbcompare_manytables.moc"
