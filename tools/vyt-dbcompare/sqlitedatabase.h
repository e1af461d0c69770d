#pragma once

#include "failure.h"
#include "sqlvalue.h"
#include "tableschema.h"

#include <string>
#include <vector>

struct sqlite3;
class RowCursor;

// One database file opened read-only. Opening checks that the file really is an SQLite
// database by reading its schema; table and column names are only ever used as quoted
// identifiers or bound values.
class SqliteDatabase
{
public:
    explicit SqliteDatabase(std::string label);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    bool open(const std::string &path, Failure &failure);

    const std::vector<TableSchema> &tables() const { return m_tables; }
    const std::string &label() const { return m_label; }
    sqlite3 *handle() const { return m_handle; }

    // Starts reading the rows of the table with the given columns, in the order they are stored.
    bool readRows(const std::string &table, const std::vector<std::string> &columns, RowCursor &cursor,
                  Failure &failure) const;
    // As readRows, ordered by the key columns (places in columns) as SQLite sorts them,
    // text bytewise whatever collation the columns declare.
    bool readRowsByKey(const std::string &table, const std::vector<std::string> &columns, const std::vector<size_t> &key,
                       RowCursor &cursor, Failure &failure) const;
    // As readRows, each distinct row given once with its number of copies, sorted in two
    // blocks: the leading columns, then the others. Within a block rows are ordered by
    // their values as SQLite sorts them (text bytewise), and where all of those are equal,
    // by storage class (an integer before a real of the same amount).
    bool readGroupedRows(const std::string &table, const std::vector<std::string> &columns, size_t leading,
                         RowCursor &cursor, Failure &failure) const;

    static std::string quotedIdentifier(const std::string &name);

private:
    bool checkFile(const std::string &path, Failure &failure) const;
    bool loadTables(Failure &failure);
    bool loadColumns(TableSchema &table, Failure &failure);
    bool chooseTextOrder(Failure &failure);
    std::string orderedColumn(const std::string &column) const;
    bool startCursor(const std::string &table, const std::string &sql, size_t columns, bool grouped, RowCursor &cursor,
                     Failure &failure) const;
    std::string errorText() const;

    std::string m_label;
    std::string m_path;
    sqlite3 *m_handle = nullptr;
    std::vector<TableSchema> m_tables;
    std::string m_textCollation = "BINARY";
};
