#include "core/fullfolder.h"
#include "fixturefiles.h"
#include "preload.h"
#include "xlsxreader.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using Rows = QVector<QStringList>;

// The comparison program at the edges of what its inputs and its temporary folder hold:
// tables without a key as wide as SQLite makes them, and a temporary file whose write fails
// while room comes back before it is flushed. The program runs as a child process on SQLite
// files made here.
class TestVytDbCompareWide : public QObject
{
    Q_OBJECT

    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };

    QScopedPointer<QTemporaryDir> m_dir;

    QString path(const QString &name) const { return m_dir->filePath(name); }

    Run compare(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(VYT_DBCOMPARE), {"-d", path("a.db"), "-c", path("b.db"), "-o", path("report.xlsx")});
        Run run;
        if (program.waitForFinished(120000) && program.exitStatus() == QProcess::NormalExit)
            run.exitCode = program.exitCode();
        run.out = QString::fromUtf8(program.readAllStandardOutput());
        run.err = QString::fromUtf8(program.readAllStandardError());
        return run;
    }

    static QStringList columnNames(int columns)
    {
        QStringList names;
        for (int column = 1; column <= columns; ++column)
            names << QStringLiteral("c%1").arg(column);
        return names;
    }

    // A table w of the given number of columns, without a key, holding the given rows.
    static QStringList wideTable(int columns, const QVector<QStringList> &rows)
    {
        QStringList statements{"BEGIN", "CREATE TABLE w(" + columnNames(columns).join(QLatin1Char(',')) + ")"};
        for (const QStringList &row : rows)
            statements << "INSERT INTO w VALUES (" + row.join(QLatin1Char(',')) + ")";
        return statements << "COMMIT";
    }

    static QStringList sameValues(int columns, const QString &value) { return QStringList(QVector<QString>(columns, value).toList()); }

private Q_SLOTS:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }

    // Rows of tables without a key are sorted by all their columns, and each column's
    // storage class, in one statement: with as many columns as SQLite lets a table have,
    // too. Copies count, and an integer is another row than a real of the same amount.
    void wideKeylessTable_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("differing");
        for (int columns : {1001, 2000}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 columns, identical").arg(columns))) << columns << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 columns, differing").arg(columns))) << columns << true;
        }
    }
    void wideKeylessTable()
    {
        QFETCH(int, columns);
        QFETCH(bool, differing);
        const QStringList ones = sameValues(columns, "1");
        const QStringList twos = sameValues(columns, "2");
        // DB2: the row of twos with a real in its last column, and a row of its own.
        QStringList twosWithReal = twos;
        twosWithReal.last() = QStringLiteral("2.0");
        QStringList own = sameValues(columns, "NULL");
        own.first() = QStringLiteral("'x'");
        const QVector<QStringList> rows1{ones, twos, ones};
        const QVector<QStringList> rows2 = differing ? QVector<QStringList>{ones, twosWithReal, own, ones} : rows1;
        QVERIFY(FixtureFiles::makeDatabase(path("a.db"), wideTable(columns, rows1)));
        QVERIFY(FixtureFiles::makeDatabase(path("b.db"), wideTable(columns, rows2)));

        const Run run = compare();
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const XlsxReader workbook(path("report.xlsx"));
        QVERIFY2(workbook.isValid(), qPrintable(workbook.error()));
        const Rows summary = workbook.rows(QStringLiteral("Summary"));
        if (!differing) {
            QCOMPARE(summary.value(3).value(1),
                     QStringLiteral("No differences: both databases hold the same tables with the same columns and rows."));
            return;
        }
        QStringList line;
        for (const QStringList &row : summary) {
            if (row.value(0) == QLatin1String("w"))
                line = row;
        }
        // Rows matched by, column differences, added, removed, changed.
        QCOMPARE(line.mid(2, 5), (QStringList{"whole row (no primary key)", "none", "2", "1", "0"}));
        // The rows listed with all their columns: the removed row of twos, then the two
        // added ones, each list under the names of the columns. The row of twos and the one
        // with 2.0 would read alike (2.0 shows as the number 2): the numbers where they
        // differ are marked with their storage class.
        const Rows sheet = workbook.rows(QStringLiteral("w"));
        Rows listed;
        for (const QStringList &row : sheet) {
            if (row.size() == columns)
                listed << row;
        }
        const QStringList names = columnNames(columns);
        QStringList markedTwos = twos;
        markedTwos.last() = QStringLiteral("2 (integer)");
        QStringList markedWithReal = twos;
        markedWithReal.last() = QStringLiteral("2.0 (real)");
        QCOMPARE(listed, (Rows{names, markedTwos, names, markedWithReal, own.replaceInStrings(QStringLiteral("'"), QString())}));
    }

    // A write into one of the files that keep the differences fails for want of room; room
    // comes back just before the file is flushed (another program removes a file), so that
    // the flush goes through. The run fails with the reason of the write that failed.
    void reasonOfAFailedWrite()
    {
        const FullFolder temporary("1m");
        if (!temporary.isMounted())
            QSKIP(qPrintable(QStringLiteral("no file system to fill: ") + temporary.reason()));
        const QString table = QStringLiteral("CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT)");
        QVERIFY(FixtureFiles::makeDatabase(path("a.db"), {table, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                                                  "FROM n WHERE i < 20000) INSERT INTO t SELECT i, "
                                                                  "printf('%.100c', 'x') FROM n"}));
        QVERIFY(FixtureFiles::makeDatabase(path("b.db"), {table}));
        QVERIFY(temporary.fill());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temporary.path());
        preloadLibrary(environment, QStringLiteral(PELKO_FLUSHROOM));
        const Run run = compare(environment);
        QCOMPARE(run.exitCode, 4);
        QCOMPARE(run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QRegularExpression("^vyt-dbcompare: ")),
                 QStringList{"vyt-dbcompare: the differences cannot be kept in a temporary file: No space left on device"});
        QVERIFY(!QFile::exists(path("report.xlsx")));
    }
};

QTEST_GUILESS_MAIN(TestVytDbCompareWide)
#include "tst_vytdbcompare_wide.moc"
