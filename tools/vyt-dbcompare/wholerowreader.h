#pragma once

#include "failure.h"
#include "rowcursor.h"
#include "rowlookup.h"
#include "sqlvalue.h"

#include <string>
#include <vector>

class SqliteDatabase;
struct TableSchema;

// One side of the merge of whole rows: the table's rows sorted and grouped by their sort
// terms (SqliteDatabase::readGroupedRows), each distinct row once with its number of
// copies. Only the terms and the row's locator are sorted, so that memory follows the
// longest row and not the table. A listed row comes back from its terms where they hold
// all its values, and is read from the table again by its locator where they do not. A
// table without a locator carries its columns through the sort.
class WholeRowReader
{
public:
    // columns: the ones read, the leading ones those compared with the other side.
    bool start(const SqliteDatabase &db, const TableSchema &table, const std::vector<std::string> &columns,
               size_t leading, Failure &failure);

    RowCursor &cursor() { return m_cursor; }
    const RowCursor &cursor() const { return m_cursor; }
    // The number of sort terms at the start of each of the cursor's rows.
    size_t terms() const { return m_termSizes.size(); }
    // All the columns of the cursor's current row.
    bool read(const SqlRow *&row, Failure &failure);

private:
    RowCursor m_cursor;
    RowLookup m_lookup;
    bool m_located = false;
    std::vector<size_t> m_termSizes; // the columns of each term
    SqlRow m_row;
};
