#pragma once

#include "failure.h"
#include "schemadifference.h"
#include "tabledifference.h"

#include <ostream>
#include <vector>

class SqliteDatabase;

// Compares the schemas of two opened databases and every table, in the order of their
// names, and writes one progress line per table. The tables that virtual tables keep for
// themselves are not compared.
class DatabaseComparer
{
public:
    DatabaseComparer(const SqliteDatabase &db1, const SqliteDatabase &db2, std::ostream &progress);

    // Also gives every schema object that differs, tables' own ones included.
    bool run(std::vector<TableDifference> &tables, std::vector<SchemaDifference> &schemaObjects, Failure &failure);

private:
    void reportProgress(size_t number, size_t count, const TableDifference &table);

    const SqliteDatabase &m_db1;
    const SqliteDatabase &m_db2;
    std::ostream &m_progress;
};
