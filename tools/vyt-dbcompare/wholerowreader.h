#pragma once

#include "failure.h"
#include "rowcursor.h"
#include "rowlookup.h"
#include "sqlvalue.h"

#include <string>
#include <vector>

class SqliteDatabase;
struct TableSchema;

// One side of a merge of rows, giving each row with all its values. Whole rows come sorted
// and grouped by their sort terms (SqliteDatabase::readGroupedRows), each distinct row
// once with its number of copies; keyed rows in key order, read as they are where an index
// gives that order, and otherwise with only the terms of their key and the terms that carry
// their values sorted (SqliteDatabase::readKeyTerms). Where only terms are sorted, memory
// follows the longest row and not the table: a row comes back from its terms where they
// hold all its values, and is read from the table again by its locator where they do not.
// A table without a locator carries its columns through the sort.
class WholeRowReader
{
public:
    // columns: the ones read, the leading ones those compared with the other side.
    bool start(const SqliteDatabase &db, const TableSchema &table, const std::vector<std::string> &columns,
               size_t leading, Failure &failure);
    // key: the places of the key columns in columns; byTerms: sorted by terms even where an
    // index gives the key's order, as the other side is.
    bool startByKey(const SqliteDatabase &db, const TableSchema &table, const std::vector<std::string> &columns,
                    const std::vector<size_t> &key, bool byTerms, Failure &failure);

    RowCursor &cursor() { return m_cursor; }
    const RowCursor &cursor() const { return m_cursor; }
    // The places in each of the cursor's rows that it is ordered by: all the sort terms of
    // whole rows, the key's terms or the key's columns of keyed rows.
    const std::vector<size_t> &order() const { return m_order; }
    // All the columns of the cursor's current row.
    bool read(const SqlRow *&row, Failure &failure);

private:
    bool startLookup(const SqliteDatabase &db, const TableSchema &table, const std::vector<std::string> &columns,
                     Failure &failure);
    void orderBy(size_t terms);

    RowCursor m_cursor;
    RowLookup m_lookup;
    RowLocator m_locator;
    bool m_direct = false; // the cursor's rows are the rows
    bool m_carried = false; // the row's terms are RowValues, not sort terms
    size_t m_firstTerm = 0; // where the row's own terms start
    std::vector<size_t> m_termSizes; // the columns of each of the row's terms
    std::vector<size_t> m_order;
    SqlRow m_row;
};
