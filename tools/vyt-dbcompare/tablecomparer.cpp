/*
 * Compares one table that exists in both databases, first its columns and then its rows, writing
 * counts into a TableDifference and each listed row or changed value into a DifferenceSpool.
 * compare() merges rows by primary key when both sides have the same key. It falls back to
 * matching whole rows when there is no shared key, or when the key merge meets two rows that sort
 * equal. listOnlyTable() lists every row of a table found on one side only. Both merges walk two
 * sorted RowCursors in step, using nextSide to pick a side and advance to check order.
 * compareColumns must run first, since it sets the column lists and places both readers use.
 */
#include "tablecomparer.h"

#include "differencespool.h"
#include "rowcursor.h"
#include "sortkey.h"
#include "sqlitedatabase.h"
#include "sqltext.h"
#include "wholerowreader.h"

#include <algorithm>

namespace {

// Declared types are the same when they read as the same tokens, ignoring the case of
// ASCII letters: NUMERIC(10,2) is NUMERIC(10, 2), VARCHAR(10) is varchar (10).
bool sameType(const std::string &type1, const std::string &type2)
{
    return foldedName(SqlText::comparable(type1)) == foldedName(SqlText::comparable(type2));
}

// Orders rows by the values in the given places, in that order, as SQLite sorts them: the
// key columns of rows read in key order, or the sort terms, each a blob compared bytewise.
struct PlaceOrder {
    // Indexes into each SqlRow; each one must be within the row on both sides.
    std::vector<size_t> places;

    // The first place where the values differ decides, so rows that agree in every listed place
    // sort equal even if they differ elsewhere; sortOrder lets 1 and 1.0 tie.
    int operator()(const SqlRow &a, const SqlRow &b) const
    {
        for (size_t index : places) {
            if (const int result = a[index].sortOrder(b[index]))
                return result;
        }
        return 0;
    }
};

// The first so many places.
PlaceOrder firstPlaces(size_t count)
{
    PlaceOrder order;
    for (size_t i = 0; i < count; ++i)
        order.places.push_back(i);
    return order;
}

// {"a", "b"} gives "a, b"; an empty list gives an empty text.
std::string joinedNames(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// Folded so that key names compare without regard to the case of ASCII letters.
std::vector<std::string> foldedNames(const std::vector<std::string> &names)
{
    std::vector<std::string> folded;
    for (const std::string &name : names)
        folded.push_back(foldedName(name));
    return folded;
}

// Reads the cursor's next row and checks that it does not sort before the one before it,
// which would make the merge miss rows; duplicate is set when the two sort equal.
template<typename Order>
bool advance(RowCursor &cursor, const Order &order, bool &duplicate, Failure &failure)
{
    // A failing read ends the merge with false.
    if (!cursor.next(failure))
        return false;
    // A cursor at its end has no row to check against the one before it.
    if (cursor.atEnd())
        return true;
    // A positive result means the new row sorts before the previous one.
    const int sequence = order(cursor.previous(), cursor.row());
    if (sequence > 0)
        return failure.set(ExitCode::ReadFailed, cursor.what() + " cannot be read: its rows do not come in order");
    // The flag only ever turns on, so once a duplicate is seen it stays set across later calls.
    duplicate = duplicate || sequence == 0;
    return true;
}

// The side the merge takes next: negative for DB1, positive for DB2, zero for both.
template<typename Order>
int nextSide(const RowCursor &rows1, const RowCursor &rows2, const Order &order)
{
    // An exhausted side hands every step to the other: once DB1 ends, each remaining DB2 row
    // counts as added. Both loops stop before both sides are at their end.
    if (rows1.atEnd())
        return 1;
    if (rows2.atEnd())
        return -1;
    return order(rows1.row(), rows2.row());
}

} // namespace

TableComparer::TableComparer(const SqliteDatabase &db1, const SqliteDatabase &db2)
    : m_db1(db1)
    , m_db2(db2)
{
}

void TableComparer::compareColumns(const TableSchema &table1, const TableSchema &table2, TableDifference &difference)
{
    // commonColumns keeps table1's column order.
    for (const ColumnInfo &column : table1.columns) {
        const ColumnInfo *other = table2.column(column.name);
        if (!other) {
            difference.columnDifferences.push_back({ColumnDifference::Kind::OnlyInDb1, column.name, column.declaredType, {}});
            continue;
        }
        difference.commonColumns.push_back(column.name);
        if (!sameType(column.declaredType, other->declaredType))
            difference.columnDifferences.push_back(
                {ColumnDifference::Kind::TypeDiffers, column.name, column.declaredType, other->declaredType});
    }
    for (const ColumnInfo &column : table2.columns) {
        if (!table1.column(column.name))
            difference.columnDifferences.push_back({ColumnDifference::Kind::OnlyInDb2, column.name, {}, column.declaredType});
    }
    // Each side reads the common columns first and its own ones after them, so that the
    // compared values share their places and a listed row shows all its values.
    difference.removedColumns = difference.commonColumns;
    difference.addedColumns = difference.commonColumns;
    for (const ColumnDifference &column : difference.columnDifferences) {
        if (column.kind == ColumnDifference::Kind::OnlyInDb1)
            difference.removedColumns.push_back(column.column);
        else if (column.kind == ColumnDifference::Kind::OnlyInDb2)
            difference.addedColumns.push_back(column.column);
    }
}

// Returns nothing when either table has no primary key, or when the keys differ in names or order
// after folding; compare() then matches whole rows.
std::vector<size_t> TableComparer::keyIndexes(const TableSchema &table1, const TableSchema &table2,
                                              const std::vector<std::string> &columns)
{
    const std::vector<std::string> key = foldedNames(table1.primaryKey());
    if (key.empty() || key != foldedNames(table2.primaryKey()))
        return {};
    const std::vector<std::string> folded = foldedNames(columns);
    std::vector<size_t> indexes;
    for (const std::string &name : key)
        indexes.push_back(static_cast<size_t>(std::find(folded.begin(), folded.end(), name) - folded.begin()));
    return indexes;
}

bool TableComparer::compare(const TableSchema &table1, const TableSchema &table2, TableDifference &difference,
                            DifferenceSpool &spool, Failure &failure) const
{
    difference.name = table1.name;
    difference.presence = TableDifference::Presence::Both;
    compareColumns(table1, table2, difference);

    // These places index the common columns, which come first in both readers' rows.
    const std::vector<size_t> key = keyIndexes(table1, table2, difference.commonColumns);
    if (!key.empty()) {
        bool unique = true;
        // matchByKey clears unique when a cursor yields two rows with equal keys.
        if (!matchByKey(table1, table2, key, difference, spool, unique, failure))
            return false;
        if (unique) {
            difference.matchedBy = "primary key (" + joinedNames(table1.primaryKey()) + ")";
            return true;
        }
        // What the key merge found so far does not count: the rows are matched anew.
        difference.removedRows = difference.addedRows = difference.changedValues = difference.changedRows = 0;
        spool.clear();
        difference.matchedBy = "whole row (primary key values not unique)";
    } else if (table1.primaryKey().empty() && table2.primaryKey().empty()) {
        difference.matchedBy = "whole row (no primary key)";
    } else {
        difference.matchedBy = "whole row (the primary keys differ)";
    }
    return matchWholeRows(table1, table2, difference, spool, failure);
}

bool TableComparer::listOnlyTable(const TableSchema &table, bool inDb1, TableDifference &difference,
                                  DifferenceSpool &spool, Failure &failure) const
{
    difference.name = table.name;
    difference.presence = inDb1 ? TableDifference::Presence::OnlyInDb1 : TableDifference::Presence::OnlyInDb2;
    // Every column of the one table, in schema order, goes into the column list of its side.
    std::vector<std::string> &columns = inDb1 ? difference.removedColumns : difference.addedColumns;
    for (const ColumnInfo &column : table.columns)
        columns.push_back(column.name);
    RowCursor rows;
    if (!(inDb1 ? m_db1 : m_db2).readRows(table.name, columns, rows, failure))
        return false;
    // row() is taken before next(), so readRows leaves the cursor on its first row or at its end.
    // Each row counts once.
    while (!rows.atEnd()) {
        if (inDb1) {
            spool.addRemoved(rows.row(), 1);
            ++difference.removedRows;
        } else {
            spool.addAdded(rows.row(), 1);
            ++difference.addedRows;
        }
        if (!rows.next(failure))
            return false;
    }
    return true;
}

bool TableComparer::matchByKey(const TableSchema &table1, const TableSchema &table2, const std::vector<size_t> &key,
                               TableDifference &difference, DifferenceSpool &spool, bool &unique, Failure &failure) const
{
    // Both sides in one order: where either would sort its rows to give it, both sort only
    // the terms of their keys and values.
    const bool byTerms = m_db1.sortsByKey(table1.name, difference.removedColumns, key)
        || m_db2.sortsByKey(table2.name, difference.addedColumns, key);
    WholeRowReader reader1;
    WholeRowReader reader2;
    if (!reader1.startByKey(m_db1, table1, difference.removedColumns, key, byTerms, failure)
        || !reader2.startByKey(m_db2, table2, difference.addedColumns, key, byTerms, failure))
        return false;
    RowCursor &rows1 = reader1.cursor();
    RowCursor &rows2 = reader2.cursor();
    // reader1's order is used for both cursors, relying on both readers being started with the
    // same key and byTerms.
    const PlaceOrder order{reader1.order()};
    bool duplicate = false;
    const SqlRow *row1 = nullptr;
    const SqlRow *row2 = nullptr;
    // The loop stops at the first duplicate key, since compare() then matches the rows anew.
    while (!duplicate && (!rows1.atEnd() || !rows2.atEnd())) {
        const int side = nextSide(rows1, rows2, order);
        // A side below or at zero reads DB1's row, one at or above zero reads DB2's; a tie reads
        // both.
        if ((side <= 0 && !reader1.read(row1, failure)) || (side >= 0 && !reader2.read(row2, failure)))
            return false;
        if (side < 0) {
            spool.addRemoved(*row1, 1);
            ++difference.removedRows;
        } else if (side > 0) {
            spool.addAdded(*row2, 1);
            ++difference.addedRows;
        } else {
            // Equal keys mean the same row on both sides, so only its values are compared.
            compareValues(*row1, *row2, key, difference, spool);
        }
        // Only a side whose row was used moves on.
        if ((side <= 0 && !advance(rows1, order, duplicate, failure))
            || (side >= 0 && !advance(rows2, order, duplicate, failure)))
            return false;
    }
    unique = !duplicate;
    return true;
}

void TableComparer::compareValues(const SqlRow &row1, const SqlRow &row2, const std::vector<size_t> &key,
                                  TableDifference &difference, DifferenceSpool &spool)
{
    ChangedValue change;
    for (size_t column = 0; column < difference.commonColumns.size(); ++column) {
        // operator== uses compare(), so an integer 1 against a real 1.0 counts as a changed value.
        if (row1[column] == row2[column])
            continue;
        // The key text is built once, on the first differing column, and stays in change for the
        // rest of the row: key {0} with id 7 gives "id=7".
        if (change.key.empty()) {
            for (size_t index : key)
                change.key += (change.key.empty() ? "" : ", ") + difference.commonColumns[index] + "=" + row1[index].displayText();
        }
        change.column = difference.commonColumns[column];
        change.db1Value = row1[column];
        change.db2Value = row2[column];
        spool.addChange(change);
        ++difference.changedValues;
    }
    // A row counts once however many of its values differ.
    difference.changedRows += change.key.empty() ? 0 : 1;
}

bool TableComparer::matchWholeRows(const TableSchema &table1, const TableSchema &table2, TableDifference &difference,
                                   DifferenceSpool &spool, Failure &failure) const
{
    WholeRowReader reader1;
    WholeRowReader reader2;
    // Rows are matched over the common columns, which come first and are sorted as a block
    // of their own, so that rows equal in them come one after the other on each side.
    const size_t common = difference.commonColumns.size();
    if (!reader1.start(m_db1, table1, difference.removedColumns, common, failure)
        || !reader2.start(m_db2, table2, difference.addedColumns, common, failure))
        return false;
    RowCursor &rows1 = reader1.cursor();
    RowCursor &rows2 = reader2.cursor();
    // The merge compares as many leading places as there are sort terms for the common columns.
    const PlaceOrder matchOrder = firstPlaces(SortKey::termSizes(m_db1.handle(), common).size());
    // Each cursor is checked against its own reader's order, which covers all of its columns.
    const PlaceOrder order1{reader1.order()};
    const PlaceOrder order2{reader2.order()};
    // left1 and left2 count the copies of the current row not yet matched.
    std::uint64_t left1 = rows1.atEnd() ? 0 : rows1.copies();
    std::uint64_t left2 = rows2.atEnd() ? 0 : rows2.copies();
    bool duplicate = false;
    const SqlRow *listed = nullptr;
    while (!rows1.atEnd() || !rows2.atEnd()) {
        const int side = nextSide(rows1, rows2, matchOrder);
        if (side < 0) {
            if (!reader1.read(listed, failure))
                return false;
            spool.addRemoved(*listed, left1);
            difference.removedRows += left1;
            left1 = 0;
        } else if (side > 0) {
            if (!reader2.read(listed, failure))
                return false;
            spool.addAdded(*listed, left2);
            difference.addedRows += left2;
            left2 = 0;
        } else {
            // DB1 holding 3 copies and DB2 holding 1 gives matched 1, left1 2 and left2 0; DB2
            // moves on, and if its next row sorts later, the remaining 2 are listed as removed.
            const std::uint64_t matched = std::min(left1, left2);
            left1 -= matched;
            left2 -= matched;
        }
        // A side moves on only when all copies of its current row have been used.
        if (left1 == 0 && !rows1.atEnd()) {
            if (!advance(rows1, order1, duplicate, failure))
                return false;
            left1 = rows1.atEnd() ? 0 : rows1.copies();
        }
        if (left2 == 0 && !rows2.atEnd()) {
            if (!advance(rows2, order2, duplicate, failure))
                return false;
            left2 = rows2.atEnd() ? 0 : rows2.copies();
        }
        // Each cursor row stands for copies() equal rows, so two rows in a row sorting equal would
        // count the same row twice, and the merge stops with an error.
        if (duplicate)
            return failure.set(ExitCode::ReadFailed, "table '" + difference.name + "' cannot be read: a row is counted twice");
    }
    return true;
}
