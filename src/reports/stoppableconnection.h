#pragma once

#include <QSqlDatabase>

#include <functional>

class QSqlError;
struct sqlite3;

// Lets a stop end the statement that runs on a connection, not only the rows after it: while
// an instance lives, SQLite asks the stop check every thousand or so steps of the statement
// and, once it answers true, ends the statement as interrupted. So a stop does not wait for a
// sort or a grouping that a statement runs before its first row, however large the tables.
// The check runs on the thread that runs the statement. Where the driver does not use the
// program's SQLite (the Windows driver carries its own), it does nothing and a stop waits for
// the rows.
class StoppableConnection
{
public:
    StoppableConnection(const QSqlDatabase &db, std::function<bool()> stopped);
    ~StoppableConnection();
    StoppableConnection(const StoppableConnection &) = delete;
    StoppableConnection &operator=(const StoppableConnection &) = delete;

    // Whether a statement ended with this error because the stop check interrupted it.
    static bool interrupted(const QSqlError &error);

private:
    static int check(void *self);

    QSqlDatabase m_db;
    std::function<bool()> m_stopped;
    sqlite3 *m_handle = nullptr;
};
