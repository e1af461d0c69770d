#pragma once

#include "fixturefiles.h"
#include "xlsxreader.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QTest>

using Rows = QVector<QStringList>;

// What the tests of the comparison program share: a folder of its own for each test
// function, the program run as a child process on SQLite files made there, and the
// reading of its workbook.
class DbCompareTestCase : public QObject
{
    Q_OBJECT

protected:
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
        // However long a busy machine takes; CTest's limit ends a run that does not end.
        if (program.waitForFinished(-1) && program.exitStatus() == QProcess::NormalExit)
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
};
