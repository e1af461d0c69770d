#pragma once

#include "failure.h"
#include "tabledifference.h"
#include "tableschema.h"

class DifferenceSpool;
class SqliteDatabase;

// Compares one table of two databases: its columns, then its rows over the columns both
// have. Rows are matched by the primary key when both declare the same one and its values
// are unique; otherwise by their whole content, as a multiset, so duplicates count. Both
// sides are read in one order, SQLite's, and merged as they come, so that no table is held
// in memory; what differs goes to the spool, its counts to the TableDifference.
class TableComparer
{
public:
    TableComparer(const SqliteDatabase &db1, const SqliteDatabase &db2);

    bool compare(const TableSchema &table1, const TableSchema &table2, TableDifference &difference,
                 DifferenceSpool &spool, Failure &failure) const;
    bool listOnlyTable(const TableSchema &table, bool inDb1, TableDifference &difference, DifferenceSpool &spool,
                       Failure &failure) const;

private:
    static void compareColumns(const TableSchema &table1, const TableSchema &table2, TableDifference &difference);
    static std::vector<size_t> keyIndexes(const TableSchema &table1, const TableSchema &table2,
                                          const std::vector<std::string> &columns);
    // unique turns false, and the merge stops, when a side holds a key twice.
    bool matchByKey(const TableSchema &table1, const TableSchema &table2, const std::vector<size_t> &key,
                    TableDifference &difference, DifferenceSpool &spool, bool &unique, Failure &failure) const;
    static void compareValues(const SqlRow &row1, const SqlRow &row2, const std::vector<size_t> &key,
                              TableDifference &difference, DifferenceSpool &spool);
    bool matchWholeRows(const TableSchema &table1, const TableSchema &table2, TableDifference &difference,
                        DifferenceSpool &spool, Failure &failure) const;

    const SqliteDatabase &m_db1;
    const SqliteDatabase &m_db2;
};
