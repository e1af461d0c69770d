#include "stoppableconnection.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

#ifdef PELKO_SYSTEM_SQLITE
#include <sqlite3.h>

namespace {
// Steps of SQLite's machine between two checks: some microseconds of work.
const int kStepsPerCheck = 1000;

// The connection's SQLite handle, or null when it is closed or not one of SQLite.
sqlite3 *handleOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}
}
#endif

StoppableConnection::StoppableConnection(const QSqlDatabase &db, std::function<bool()> stopped)
    : m_db(db)
    , m_stopped(std::move(stopped))
{
#ifdef PELKO_SYSTEM_SQLITE
    m_handle = handleOf(m_db);
    if (m_handle)
        sqlite3_progress_handler(m_handle, kStepsPerCheck, &StoppableConnection::check, this);
#endif
}

StoppableConnection::~StoppableConnection()
{
#ifdef PELKO_SYSTEM_SQLITE
    // A connection opened again since has a handle of its own, without this check.
    if (m_handle && handleOf(m_db) == m_handle)
        sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
#endif
}

bool StoppableConnection::interrupted(const QSqlError &error)
{
#ifdef PELKO_SYSTEM_SQLITE
    return error.type() != QSqlError::NoError && error.nativeErrorCode() == QString::number(SQLITE_INTERRUPT);
#else
    Q_UNUSED(error)
    return false;
#endif
}

int StoppableConnection::check(void *self)
{
    return static_cast<StoppableConnection *>(self)->m_stopped() ? 1 : 0;
}
