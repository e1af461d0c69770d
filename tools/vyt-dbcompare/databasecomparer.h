#pragma once

#include "failure.h"
#include "tabledifference.h"

#include <ostream>

class ReportWriter;
class SqliteDatabase;

// Compares the schemas of two opened databases and every table, in the order of their
// names, writes one progress line per table and hands each table to the report as soon as
// it is compared. The tables that virtual tables keep for themselves are not compared.
class DatabaseComparer
{
public:
    DatabaseComparer(const SqliteDatabase &db1, const SqliteDatabase &db2, std::ostream &progress);

    bool run(ReportWriter &report, Failure &failure);

private:
    void reportProgress(size_t number, size_t count, const TableDifference &table);

    const SqliteDatabase &m_db1;
    const SqliteDatabase &m_db2;
    std::ostream &m_progress;
};
