/*
 * Keeps a stored report alive while any file holds it, and moves it to another file when the file
 * it is stored under drops it. Every operation goes through run, which takes this thread's
 * prepared statement from ThreadStatements, binds named values, executes it and passes each result
 * row to an optional callback; ids collects first-column values through run. handOver repoints a
 * report to its lowest-numbered holder and deletes that holder row, and handOverAllOf does this
 * for every held report of one file. markUnheld, release, takeOver and removeUnheld handle reports
 * that no file holds until a run ends. A chain of statements stops at the first failure, leaving
 * that statement's error in *error.
 */
#include "reportholders.h"

#include "reporttables.h"
#include "threadstatements.h"

#include <QPair>
#include <QSqlQuery>
#include <QVariant>

#include <functional>
#include <initializer_list>

namespace {
using Bindings = std::initializer_list<QPair<QString, QVariant>>;

// Wraps a table name in SQL identifier quotes, so W358REPORT becomes "W358REPORT" with the quotes
// included.
QString quoted(const QString &table)
{
    return QLatin1Char('"') + table + QLatin1Char('"');
}

// Runs the statement, kept prepared per thread and connection, with the values bound, and
// hands each row of its result to onRow.
bool run(QSqlDatabase &db, const QString &sql, Bindings values, QSqlError *error,
         const std::function<void(const QSqlQuery &)> &onRow = {})
{
    // A failed prepare skips binding and exec, but the query's lastError is still copied into
    // *error below.
    bool prepared = false;
    QSqlQuery query = ThreadStatements::prepared(db, sql, &prepared);
    bool ok = prepared;
    if (ok) {
        for (const auto &value : values)
            query.bindValue(value.first, value.second);
        ok = query.exec();
    }
    // Rows are stepped only after a successful exec and only when a callback was given, so INSERT,
    // UPDATE and DELETE run with no row reads.
    while (ok && onRow && query.next())
        onRow(query);
    if (!ok)
        *error = query.lastError();
    // finish() releases the result so the cached statement can run again in the next call on this
    // thread; the query itself stays in the cache.
    query.finish();
    return ok;
}

// The ids in the first column of the statement's rows.
bool ids(QSqlDatabase &db, const QString &sql, Bindings values, QVector<qint64> *found, QSqlError *error)
{
    // Cleared first, so ids left from an earlier use of the same vector never mix with this
    // statement's rows.
    found->clear();
    return run(db, sql, values, error, [found](const QSqlQuery &row) { found->append(row.value(0).toLongLong()); });
}

// The placeholder names used in every statement text below; a name that differs from the text
// leaves that placeholder unbound.
const QString &reportKey()
{
    static const QString key = QStringLiteral(":report");
    return key;
}

const QString &fileKey()
{
    static const QString key = QStringLiteral(":reportfile");
    return key;
}
}

bool ReportHolders::add(QSqlDatabase &db, qint64 reportId, int fileId, QSqlError *error)
{
    // OR IGNORE skips a row that the table's constraints reject, and run still reports success.
    static const QString sql = QStringLiteral("INSERT OR IGNORE INTO ") + quoted(W358REPORTHOLDER)
        + QStringLiteral(" (report, reportfile) VALUES (:report, :reportfile)");
    return run(db, sql, {{reportKey(), reportId}, {fileKey(), fileId}}, error);
}

bool ReportHolders::remove(QSqlDatabase &db, qint64 reportId, int fileId, QSqlError *error)
{
    static const QString sql = QStringLiteral("DELETE FROM ") + quoted(W358REPORTHOLDER)
        + QStringLiteral(" WHERE report = :report AND reportfile = :reportfile");
    return run(db, sql, {{reportKey(), reportId}, {fileKey(), fileId}}, error);
}

bool ReportHolders::handOver(QSqlDatabase &db, qint64 reportId, int *newFile, QSqlError *error)
{
    // The holder seen first takes it.
    static const QString holderSql = QStringLiteral("SELECT reportfile FROM ") + quoted(W358REPORTHOLDER)
        + QStringLiteral(" WHERE report = :report ORDER BY reportfile LIMIT 1");
    static const QString moveSql = QStringLiteral("UPDATE ") + quoted(W358REPORT)
        + QStringLiteral(" SET reportfile = :reportfile WHERE id = :report");
    QVector<qint64> holders;
    if (!ids(db, holderSql, {{reportKey(), reportId}}, &holders, error))
        return false;
    *newFile = holders.isEmpty() ? -1 : int(holders.first());
    if (*newFile == -1)
        return true;
    // The report is moved before the holder row goes, and && means remove runs only after a
    // successful move; the new owner then stops being listed as a holder of its own report.
    return run(db, moveSql, {{reportKey(), reportId}, {fileKey(), *newFile}}, error)
        && remove(db, reportId, *newFile, error);
}

bool ReportHolders::handOverAllOf(QSqlDatabase &db, int fileId, QSqlError *error)
{
    // EXISTS keeps only reports with at least one holder row; reports stored under the file with
    // no holder are left to the caller.
    static const QString heldSql = QStringLiteral("SELECT r.id FROM ") + quoted(W358REPORT)
        + QStringLiteral(" r WHERE r.reportfile = :reportfile AND EXISTS (SELECT 1 FROM ") + quoted(W358REPORTHOLDER)
        + QStringLiteral(" h WHERE h.report = r.id)");
    QVector<qint64> reports;
    if (!ids(db, heldSql, {{fileKey(), fileId}}, &reports, error))
        return false;
    int newFile = -1;
    // The new file of each report is not needed here, so newFile is overwritten on each pass; a
    // failure returns at once, and the handovers already done stay in the caller's transaction.
    for (const qint64 reportId : qAsConst(reports)) {
        if (!handOver(db, reportId, &newFile, error))
            return false;
    }
    return true;
}

bool ReportHolders::heldBy(QSqlDatabase &db, int fileId, QVector<qint64> *reportIds, QSqlError *error)
{
    // Lists holder rows only, so a report stored under this file itself does not appear.
    static const QString sql = QStringLiteral("SELECT report FROM ") + quoted(W358REPORTHOLDER)
        + QStringLiteral(" WHERE reportfile = :reportfile");
    return ids(db, sql, {{fileKey(), fileId}}, reportIds, error);
}

bool ReportHolders::markUnheld(QSqlDatabase &db, qint64 reportId, QSqlError *error)
{
    static const QString sql = QStringLiteral("INSERT OR IGNORE INTO ") + quoted(W358REPORTUNHELD)
        + QStringLiteral(" (report) VALUES (:report)");
    return run(db, sql, {{reportKey(), reportId}}, error);
}

bool ReportHolders::release(QSqlDatabase &db, qint64 reportId, QSqlError *error)
{
    static const QString sql = QStringLiteral("DELETE FROM ") + quoted(W358REPORTUNHELD)
        + QStringLiteral(" WHERE report = :report");
    return run(db, sql, {{reportKey(), reportId}}, error);
}

bool ReportHolders::takeOver(QSqlDatabase &db, qint64 reportId, int fileId, QSqlError *error)
{
    static const QString moveSql = QStringLiteral("UPDATE ") + quoted(W358REPORT)
        + QStringLiteral(" SET reportfile = :reportfile WHERE id = :report");
    // Order: move the report, delete this file's holder row for it (none may exist), then take it
    // out of the unheld table.
    return run(db, moveSql, {{reportKey(), reportId}, {fileKey(), fileId}}, error) && remove(db, reportId, fileId, error)
        && release(db, reportId, error);
}

bool ReportHolders::removeUnheld(QSqlDatabase &db, int *removed, QSqlError *error)
{
    // The results and holders by their own statements: the cascades hold only while the
    // connection's foreign-key enforcement is on.
    const QString unheld = QStringLiteral(" IN (SELECT report FROM ") + quoted(W358REPORTUNHELD) + QLatin1Char(')');
    // The count is read before anything is deleted, so *removed is the number of unheld reports;
    // with zero, the deletes are skipped.
    static const QString countSql = QStringLiteral("SELECT count(*) FROM ") + quoted(W358REPORTUNHELD);
    // Results, holder rows and reports go first, because those three statements select from the
    // unheld table, which is emptied last.
    const QString statements[] = {
        QStringLiteral("DELETE FROM ") + quoted(W358REPORTRESULT) + QStringLiteral(" WHERE report") + unheld,
        QStringLiteral("DELETE FROM ") + quoted(W358REPORTHOLDER) + QStringLiteral(" WHERE report") + unheld,
        QStringLiteral("DELETE FROM ") + quoted(W358REPORT) + QStringLiteral(" WHERE id") + unheld,
        QStringLiteral("DELETE FROM ") + quoted(W358REPORTUNHELD),
    };
    *removed = 0;
    if (!run(db, countSql, {}, error, [removed](const QSqlQuery &row) { *removed = row.value(0).toInt(); }))
        return false;
    if (*removed == 0)
        return true;
    for (const QString &sql : statements) {
        // The first failing delete stops the loop, and the earlier deletes stay done inside the
        // caller's transaction.
        if (!run(db, sql, {}, error))
            return false;
    }
    return true;
}
