/*
 * Fetches single rows of one table again by their locator values through one prepared SELECT that
 * is reused for every lookup. start builds and prepares the query, and it must succeed before read
 * is called. read binds the locator values found at a given position in a row, steps once, copies
 * the columns out and resets the statement. Errors reach the Failure with the table's name for
 * messages and SQLite's error text. The destructor finalizes the statement.
 */
#include "rowlookup.h"

#include <sqlite3.h>

RowLookup::~RowLookup()
{
    // sqlite3_finalize accepts a null statement, so a lookup whose start never ran or failed can
    // still be destroyed.
    sqlite3_finalize(m_statement);
}

bool RowLookup::fail(Failure &failure) const
{
    // The message pairs the table's name for messages with the connection's latest error text.
    return failure.set(ExitCode::ReadFailed, m_what + " cannot be read: " + sqlite3_errmsg(m_handle));
}

bool RowLookup::start(sqlite3 *handle, const std::string &table, const std::vector<std::string> &columns,
                      const RowLocator &locator, std::string what, Failure &failure)
{
    m_handle = handle;
    m_columns = columns.size();
    m_locatorColumns = locator.columns.size();
    m_what = std::move(what);
    std::string sql = "SELECT ";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + columns[i];
    // With columns a, b, table "t" and one locator column "k" under NOCASE, the query becomes
    // SELECT a, b FROM "main"."t" WHERE "k" COLLATE BINARY = ?1 AND "k" COLLATE NOCASE = ?1.
    sql += " FROM \"main\"." + table + " WHERE ";
    for (size_t i = 0; i < m_locatorColumns; ++i) {
        // Both terms for a column share one numbered parameter, so each locator value is bound
        // once.
        const std::string place = " = ?" + std::to_string(i + 1);
        sql += (i ? " AND " : "") + locator.columns[i] + " COLLATE BINARY" + place;
        // A key whose index orders it by another collation is searched through that index.
        if (i < locator.collations.size() && !locator.collations[i].empty())
            sql += " AND " + locator.columns[i] + " COLLATE " + locator.collations[i] + place;
    }
    if (sqlite3_prepare_v2(m_handle, sql.c_str(), static_cast<int>(sql.size()), &m_statement, nullptr) != SQLITE_OK)
        return fail(failure);
    return true;
}

bool RowLookup::bind(int place, const SqlValue &value)
{
    // Text and blobs are bound with SQLITE_STATIC, so SQLite reads the value's own bytes without
    // copying them; read resets the statement and clears the bindings before returning.
    const std::string &bytes = value.bytes();
    switch (value.type()) {
    case SqlValue::Type::Integer:
        return sqlite3_bind_int64(m_statement, place, value.integer()) == SQLITE_OK;
    case SqlValue::Type::Real:
        return sqlite3_bind_double(m_statement, place, value.real()) == SQLITE_OK;
    case SqlValue::Type::Text:
        return sqlite3_bind_text64(m_statement, place, bytes.data(), bytes.size(), SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK;
    case SqlValue::Type::Blob:
        return sqlite3_bind_blob64(m_statement, place, bytes.data(), bytes.size(), SQLITE_STATIC) == SQLITE_OK;
    // Null leaves the switch and is bound as NULL below.
    case SqlValue::Type::Null:
        break;
    }
    return sqlite3_bind_null(m_statement, place) == SQLITE_OK;
}

bool RowLookup::read(const SqlRow &values, size_t first, SqlRow &row, Failure &failure)
{
    // Parameters count from 1: with first = 3 and two locator columns, values[3] goes to ?1 and
    // values[4] to ?2, so values must hold at least first + m_locatorColumns entries.
    for (size_t i = 0; i < m_locatorColumns; ++i) {
        if (!bind(static_cast<int>(i + 1), values[first + i]))
            return fail(failure);
    }
    // Only one step is taken, so the first matching row is the one read.
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW) {
        row.resize(m_columns);
        for (size_t i = 0; i < m_columns; ++i)
            row[i] = SqlValue::fromColumn(m_statement, static_cast<int>(i));
    }
    // Reset at once: the statement lets go of the row's values and its read of the file.
    sqlite3_reset(m_statement);
    // Clearing the bindings drops the pointers to the caller's bytes, so nothing refers to them
    // once read returns.
    sqlite3_clear_bindings(m_statement);
    if (result == SQLITE_ROW)
        return true;
    // DONE without a row means that no row matches the locator any longer.
    if (result == SQLITE_DONE)
        return failure.set(ExitCode::ReadFailed, m_what + " cannot be read: a row is gone while it is compared");
    return fail(failure);
}
