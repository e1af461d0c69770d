#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Statements prepared once per thread and connection, for operations that run the same few
// statements for every report file. Preparing costs more than running, and many threads
// preparing at once contend inside SQLite's memory allocator.
class ThreadStatements
{
public:
    // The statement prepared on db: taken from this thread's cache, or prepared now and
    // kept when that succeeds (otherwise the returned query carries the error).
    static QSqlQuery prepared(QSqlDatabase &db, const QString &sql, bool *ok);
    // Drops the statement, for example after the connection was opened again, which ends
    // every statement prepared on it.
    static void forget(QSqlDatabase &db, const QString &sql);
};
