/*
 * Counts the rows of the report table and of the result table on the shared connection, and
 * publishes each total through its change signal. A failed count is logged, announced as a
 * database error and ends the update.
 */
#include "creportdbstats.h"

#include "globalutility.h"
#include "reporttables.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

CReportDBStats::CReportDBStats(QObject *parent)
    : QObject(parent)
{
}

bool CReportDBStats::countRows(QSqlDatabase &db, const QString &table, int *count)
{
    QSqlQuery query(db);
    // A failed prepare, a failed exec or a count that yields no row all take this branch, and
    // *count is left as it was.
    if (!query.prepare(QStringLiteral("SELECT COUNT(1) FROM \"%1\"").arg(table)) || !query.exec() || !query.next()) {
        const QString error = query.lastError().text();
        qDebug() << "[CReportDBStats]" << "(requestUpdate)" << "ERROR:" << error;
        GlobalUtility::emitDatabaseError(error);
        return false;
    }
    *count = query.value(0).toInt();
    return true;
}

void CReportDBStats::requestUpdate()
{
    qDebug() << "[CReportDBStats]" << "(requestUpdate)" << "Requested database stats update";
    QSqlDatabase db = GlobalUtility::getDatabase();
    if (!db.isOpen()) {
        // getDatabase has announced the failure already.
        qDebug() << "[CReportDBStats]" << "(requestUpdate)" << "ERROR:" << db.lastError().text();
        return;
    }
    int count = 0;
    if (!countRows(db, W358REPORT, &count))
        return;
    m_totReports = count;
    Q_EMIT totReportsChanged(m_totReports);
    // The report total is published before the result count runs, so a failure there leaves the
    // new report total beside the earlier test total.
    if (!countRows(db, W358REPORTRESULT, &count))
        return;
    m_totTests = count;
    Q_EMIT totTestsChanged(m_totTests);
}
