#pragma once

#include "failure.h"
#include "tabledifference.h"
#include "tableschema.h"

#include <functional>

class SqliteDatabase;

// Compares one table of two databases: its columns, then its rows over the columns both
// have. Rows are matched by the primary key when both declare the same one and its values
// are unique; otherwise by their whole content, as a multiset, so duplicates count.
class TableComparer
{
public:
    TableComparer(const SqliteDatabase &db1, const SqliteDatabase &db2);

    bool compare(const TableSchema &table1, const TableSchema &table2, TableDifference &difference, Failure &failure) const;
    bool listOnlyTable(const TableSchema &table, bool inDb1, TableDifference &difference, Failure &failure) const;

private:
    static void compareColumns(const TableSchema &table1, const TableSchema &table2, TableDifference &difference);
    static std::vector<size_t> keyIndexes(const TableSchema &table1, const TableSchema &table2,
                                          const std::vector<std::string> &columns);
    static void matchByKey(std::vector<SqlRow> &rows1, std::vector<SqlRow> &rows2, const std::vector<size_t> &key,
                           TableDifference &difference);
    static void merge(std::vector<SqlRow> &rows1, std::vector<SqlRow> &rows2, const std::vector<size_t> &order,
                      TableDifference &difference, const std::function<void(const SqlRow &, const SqlRow &)> &matched);
    static void matchWholeRows(std::vector<SqlRow> &rows1, std::vector<SqlRow> &rows2, TableDifference &difference);

    const SqliteDatabase &m_db1;
    const SqliteDatabase &m_db2;
};
