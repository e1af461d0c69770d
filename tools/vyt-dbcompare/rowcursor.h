#pragma once

#include "failure.h"
#include "sqlvalue.h"

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// Steps through the rows of a query over one table, one row at a time, so that a table of
// any size is read in a fixed amount of memory. Grouped, the query gives its rows sorted
// and the cursor gives each row once with its number of copies: the rows that follow it
// with the same values in the leading columns that group them.
class RowCursor
{
public:
    RowCursor() = default;
    ~RowCursor();
    RowCursor(const RowCursor &) = delete;
    RowCursor &operator=(const RowCursor &) = delete;

    // what names the table for messages, as in "table 'parts' in DB1".
    // groupedBy: the number of leading columns that group the rows, 0 for none.
    bool start(sqlite3 *handle, const std::string &sql, size_t columns, size_t groupedBy, std::string what,
               Failure &failure);
    // Reads the next row; after the last one atEnd() is true.
    bool next(Failure &failure);

    bool atEnd() const { return m_atEnd; }
    const SqlRow &row() const { return m_row; }
    // The row read before the current one (empty before the second row).
    const SqlRow &previous() const { return m_previous; }
    std::uint64_t copies() const { return m_copies; }
    const std::string &what() const { return m_what; }

private:
    bool fail(Failure &failure) const;
    bool step(SqlRow &row, bool &read, Failure &failure);

    sqlite3 *m_handle = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    size_t m_columns = 0;
    size_t m_groupedBy = 0;
    std::string m_what;
    SqlRow m_row;
    SqlRow m_previous;
    SqlRow m_ahead; // grouped: the first row after the current one's copies
    bool m_hasAhead = false;
    std::uint64_t m_copies = 1;
    bool m_atEnd = true;
    bool m_done = false;
};
