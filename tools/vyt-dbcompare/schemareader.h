#pragma once

#include "databaseschema.h"
#include "failure.h"

#include <functional>
#include <string>
#include <vector>

class SqliteDatabase;
struct sqlite3_stmt;

// Reads the schema of an opened database from its schema table and the catalogue pragmas.
// Names are bound as values to the pragma functions, never put into the statement text.
class SchemaReader
{
public:
    explicit SchemaReader(const SqliteDatabase &database);

    bool read(DatabaseSchema &schema, Failure &failure) const;

private:
    using RowHandler = std::function<void(sqlite3_stmt *)>;

    bool query(const char *sql, const std::vector<std::string> &values, const RowHandler &row, Failure &failure) const;
    bool readShadowTables(DatabaseSchema &schema, Failure &failure) const;
    bool readObjects(DatabaseSchema &schema, Failure &failure) const;
    bool readColumns(const std::string &table, TableDetails &details, Failure &failure) const;
    bool readUniqueConstraints(const std::string &table, TableDetails &details, Failure &failure) const;
    bool readForeignKeys(const std::string &table, TableDetails &details, Failure &failure) const;
    std::string viewColumns(const std::string &view) const;

    const SqliteDatabase &m_database;
};
