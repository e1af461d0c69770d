#include "rowcursor.h"

#include <sqlite3.h>

namespace {

bool sameRow(const SqlRow &a, const SqlRow &b, size_t columns)
{
    for (size_t i = 0; i < columns; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

} // namespace

RowCursor::~RowCursor()
{
    sqlite3_finalize(m_statement);
}

bool RowCursor::fail(Failure &failure) const
{
    // The databases are open read-only: what is full is the temporary folder, where SQLite
    // sorts what does not fit in its memory.
    if ((sqlite3_errcode(m_handle) & 0xff) == SQLITE_FULL)
        return failure.set(ExitCode::ReportNotWritten, m_what + " cannot be sorted: the temporary folder is full ("
                                                           + sqlite3_errmsg(m_handle) + ")");
    return failure.set(ExitCode::ReadFailed, m_what + " cannot be read: " + sqlite3_errmsg(m_handle));
}

bool RowCursor::start(sqlite3 *handle, const std::string &sql, size_t columns, size_t groupedBy, std::string what,
                      Failure &failure)
{
    m_handle = handle;
    m_columns = columns;
    m_groupedBy = groupedBy;
    m_what = std::move(what);
    m_atEnd = false;
    if (sqlite3_prepare_v2(m_handle, sql.c_str(), static_cast<int>(sql.size()), &m_statement, nullptr) != SQLITE_OK)
        return fail(failure);
    return next(failure);
}

bool RowCursor::step(SqlRow &row, bool &read, Failure &failure)
{
    // A statement stepped again after its last row would start over.
    const int result = m_done ? SQLITE_DONE : sqlite3_step(m_statement);
    m_done = result != SQLITE_ROW;
    read = result == SQLITE_ROW;
    if (!read)
        return result == SQLITE_DONE || fail(failure);
    row.resize(m_columns);
    for (size_t i = 0; i < m_columns; ++i)
        row[i] = SqlValue::fromColumn(m_statement, static_cast<int>(i));
    return true;
}

bool RowCursor::next(Failure &failure)
{
    m_previous.swap(m_row);
    if (m_groupedBy == 0) {
        bool read = false;
        if (!step(m_row, read, failure))
            return false;
        m_atEnd = !read;
        if (m_atEnd)
            m_row.swap(m_previous);
        return true;
    }
    // Sorted rows: the copies of a row come one after the other and are counted here.
    if (!m_hasAhead && !step(m_ahead, m_hasAhead, failure))
        return false;
    m_atEnd = !m_hasAhead;
    if (m_atEnd) {
        m_row.swap(m_previous);
        return true;
    }
    m_row.swap(m_ahead);
    m_copies = 1;
    while (step(m_ahead, m_hasAhead, failure)) {
        if (!m_hasAhead || !sameRow(m_ahead, m_row, m_groupedBy))
            return true;
        ++m_copies;
    }
    return false;
}
