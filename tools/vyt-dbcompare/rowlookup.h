#pragma once

#include "failure.h"
#include "sqlvalue.h"

#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// What picks out one row of a table (SqliteDatabase::rowLocator): its rowid, or the primary
// key columns of a table without rowid, each with the collation that the key's index
// orders it by where that is not BINARY (quoted; empty otherwise).
struct RowLocator {
    std::vector<std::string> columns; // quoted
    std::vector<std::string> collations;

    bool empty() const { return columns.empty(); }
};

// Reads single rows of one table again by their locator, one prepared query for all of
// them. A row is found by exactly the values it was read with: each compared bytewise
// (BINARY), whatever collation its column declares, so that keys that a collation holds
// equal ('A' and 'a' under NOCASE) pick out their own rows; the key's index is searched
// under its own collation.
class RowLookup
{
public:
    RowLookup() = default;
    ~RowLookup();
    RowLookup(const RowLookup &) = delete;
    RowLookup &operator=(const RowLookup &) = delete;

    // table and columns are quoted; what names the table for messages.
    bool start(sqlite3 *handle, const std::string &table, const std::vector<std::string> &columns,
               const RowLocator &locator, std::string what, Failure &failure);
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
