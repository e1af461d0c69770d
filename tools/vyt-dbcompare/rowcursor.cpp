#include "rowcursor.h"

#include <sqlite3.h>

RowCursor::~RowCursor()
{
    sqlite3_finalize(m_statement);
}

bool RowCursor::fail(Failure &failure) const
{
    return failure.set(ExitCode::ReadFailed, m_what + " cannot be read: " + sqlite3_errmsg(m_handle));
}

bool RowCursor::start(sqlite3 *handle, const std::string &sql, size_t columns, bool grouped, std::string what,
                      Failure &failure)
{
    m_handle = handle;
    m_columns = columns;
    m_grouped = grouped;
    m_what = std::move(what);
    m_atEnd = false;
    if (sqlite3_prepare_v2(m_handle, sql.c_str(), static_cast<int>(sql.size()), &m_statement, nullptr) != SQLITE_OK)
        return fail(failure);
    return next(failure);
}

bool RowCursor::next(Failure &failure)
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_DONE) {
        m_atEnd = true;
        return true;
    }
    if (result != SQLITE_ROW)
        return fail(failure);
    m_previous.swap(m_row);
    m_row.resize(m_columns);
    for (size_t i = 0; i < m_columns; ++i)
        m_row[i] = SqlValue::fromColumn(m_statement, static_cast<int>(i));
    m_copies = m_grouped ? static_cast<std::uint64_t>(sqlite3_column_int64(m_statement, static_cast<int>(m_columns))) : 1;
    return true;
}
