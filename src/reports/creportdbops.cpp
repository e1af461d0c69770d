/*
 * Empties the report data on request. deleteAllCReportData announces the start, takes the shared
 * connection and, only when it is open, runs the deletion statements in order. The finished signal
 * follows in every case, also after a failed connection or a failed statement.
 */
#include "creportdbops.h"

#include "globalutility.h"
#include "reporttables.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {
void logError(const QString &error)
{
    qDebug() << "[CReportDBOps]" << "(deleteAllCReportData)" << "ERROR:" << error;
}

QString resetSequence(const QString &table)
{
    // Setting seq to 0 makes SQLite give 1 as the next autoincrement id of that table; a table
    // that has no row in sqlite_sequence is left as it is.
    return QStringLiteral("UPDATE sqlite_sequence SET seq=0 WHERE name='%1'").arg(table);
}
}

CReportDBOps::CReportDBOps(QObject *parent)
    : QObject(parent)
{
}

void CReportDBOps::deleteAllCReportData()
{
    qDebug() << "[CReportDBOps]" << "(deleteAllCReportData)" << "Requested delete of all the CReport data";
    Q_EMIT deleteAllCReportDataStarted();
    QSqlDatabase db = GlobalUtility::getDatabase();
    if (!db.isOpen())
        logError(db.lastError().text()); // getDatabase has announced the failure already
    else
        runDeletion(db);
    Q_EMIT deleteAllCReportDataFinished();
}

bool CReportDBOps::runDeletion(QSqlDatabase &db)
{
    // The cascades need foreign-key enforcement, a setting of the open connection that
    // reopening drops: switch it on first, on this very connection.
    const QString statements[] = {
        QStringLiteral("PRAGMA foreign_keys = ON"),
        QStringLiteral("DELETE FROM \"%1\"").arg(W358REPORTFILE),
        resetSequence(W358REPORTFILE),
        resetSequence(W358REPORT),
        resetSequence(W358REPORTRESULT),
    };
    QSqlQuery query(db);
    for (const QString &statement : statements) {
        if (!query.exec(statement)) {
            const QString error = query.lastError().text();
            logError(error);
            GlobalUtility::emitDatabaseError(error);
            return false;
        }
    }
    return true;
}
