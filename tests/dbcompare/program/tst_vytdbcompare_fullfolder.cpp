#include "core/fullfolder.h"
#include "dbcomparetestcase.h"
#include "preload.h"

#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>

// The comparison program with a temporary folder that is or becomes full: the run fails as
// a report that cannot be written and leaves nothing behind.
class TestVytDbCompareFullFolder : public DbCompareTestCase
{
    Q_OBJECT

private Q_SLOTS:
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
};

QTEST_GUILESS_MAIN(TestVytDbCompareFullFolder)
#include "tst_vytdbcompare_fullfolder.moc"
