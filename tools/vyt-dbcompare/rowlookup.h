#pragma once

#include "failure.h"
#include "sqlvalue.h"

#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// Reads single rows of one table again by their locator (SqliteDatabase::rowLocator), one
// prepared query for all of them.
class RowLookup
{
public:
    RowLookup() = default;
    ~RowLookup();
    RowLookup(const RowLookup &) = delete;
    RowLookup &operator=(const RowLookup &) = delete;

    // columns and locator are quoted; what names the table for messages.
    bool start(sqlite3 *handle, const std::string &table, const std::vector<std::string> &columns,
               const std::vector<std::string> &locator, std::string what, Failure &failure);
    // The row whose locator values are those from first on, which the table must hold.
    bool read(const SqlRow &values, size_t first, SqlRow &row, Failure &failure);

private:
    bool bind(int place, const SqlValue &value);
    bool fail(Failure &failure) const;

    sqlite3 *m_handle = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    size_t m_columns = 0;
    size_t m_locatorColumns = 0;
    std::string m_what;
};
