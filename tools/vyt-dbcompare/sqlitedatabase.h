#pragma once

#include "failure.h"
#include "sqlvalue.h"
#include "tableschema.h"

#include <string>
#include <vector>

struct sqlite3;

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

    // Every row of the table with the given columns, in no particular order.
    bool readRows(const std::string &table, const std::vector<std::string> &columns, std::vector<SqlRow> &rows,
                  Failure &failure) const;

    static std::string quotedIdentifier(const std::string &name);

private:
    bool checkFile(const std::string &path, Failure &failure) const;
    bool loadTables(Failure &failure);
    bool loadColumns(TableSchema &table, Failure &failure);
    std::string errorText() const;

    std::string m_label;
    std::string m_path;
    sqlite3 *m_handle = nullptr;
    std::vector<TableSchema> m_tables;
};
