#include "tablecomparer.h"

#include "sqlitedatabase.h"

#include <algorithm>

namespace {

// Orders rows by the values of the given columns, in that order.
struct RowOrder {
    const std::vector<size_t> &indexes;

    int compare(const SqlRow &a, const SqlRow &b) const
    {
        for (size_t index : indexes) {
            const int result = a[index].compare(b[index]);
            if (result != 0)
                return result;
        }
        return 0;
    }
    bool operator()(const SqlRow &a, const SqlRow &b) const { return compare(a, b) < 0; }
};

std::vector<size_t> allIndexes(size_t count)
{
    std::vector<size_t> indexes(count);
    for (size_t i = 0; i < count; ++i)
        indexes[i] = i;
    return indexes;
}

std::string joinedNames(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

std::vector<std::string> foldedNames(const std::vector<std::string> &names)
{
    std::vector<std::string> folded;
    for (const std::string &name : names)
        folded.push_back(foldedName(name));
    return folded;
}

bool hasDuplicateKeys(const std::vector<SqlRow> &sortedRows, const RowOrder &order)
{
    return std::adjacent_find(sortedRows.begin(), sortedRows.end(), [&order](const SqlRow &a, const SqlRow &b) {
               return order.compare(a, b) == 0;
           }) != sortedRows.end();
}

} // namespace

TableComparer::TableComparer(const SqliteDatabase &db1, const SqliteDatabase &db2)
    : m_db1(db1)
    , m_db2(db2)
{
}

void TableComparer::compareColumns(const TableSchema &table1, const TableSchema &table2, TableDifference &difference)
{
    for (const ColumnInfo &column : table1.columns) {
        const ColumnInfo *other = table2.column(column.name);
        if (!other) {
            difference.columnDifferences.push_back({ColumnDifference::Kind::OnlyInDb1, column.name, column.declaredType, {}});
            continue;
        }
        difference.commonColumns.push_back(column.name);
        if (foldedName(column.declaredType) != foldedName(other->declaredType))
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
                            Failure &failure) const
{
    difference.name = table1.name;
    difference.presence = TableDifference::Presence::Both;
    compareColumns(table1, table2, difference);

    std::vector<SqlRow> rows1;
    std::vector<SqlRow> rows2;
    if (!m_db1.readRows(table1.name, difference.removedColumns, rows1, failure)
        || !m_db2.readRows(table2.name, difference.addedColumns, rows2, failure))
        return false;

    const std::vector<size_t> key = keyIndexes(table1, table2, difference.commonColumns);
    if (!key.empty()) {
        const RowOrder order{key};
        std::sort(rows1.begin(), rows1.end(), order);
        std::sort(rows2.begin(), rows2.end(), order);
        if (!hasDuplicateKeys(rows1, order) && !hasDuplicateKeys(rows2, order)) {
            difference.matchedBy = "primary key (" + joinedNames(table1.primaryKey()) + ")";
            matchByKey(rows1, rows2, key, difference);
            return true;
        }
        difference.matchedBy = "whole row (primary key values not unique)";
    } else if (table1.primaryKey().empty() && table2.primaryKey().empty()) {
        difference.matchedBy = "whole row (no primary key)";
    } else {
        difference.matchedBy = "whole row (the primary keys differ)";
    }
    matchWholeRows(rows1, rows2, difference);
    return true;
}

bool TableComparer::listOnlyTable(const TableSchema &table, bool inDb1, TableDifference &difference, Failure &failure) const
{
    difference.name = table.name;
    difference.presence = inDb1 ? TableDifference::Presence::OnlyInDb1 : TableDifference::Presence::OnlyInDb2;
    std::vector<std::string> &columns = inDb1 ? difference.removedColumns : difference.addedColumns;
    for (const ColumnInfo &column : table.columns)
        columns.push_back(column.name);
    std::vector<SqlRow> &rows = inDb1 ? difference.removedRows : difference.addedRows;
    return (inDb1 ? m_db1 : m_db2).readRows(table.name, columns, rows, failure);
}

void TableComparer::merge(std::vector<SqlRow> &rows1, std::vector<SqlRow> &rows2, const std::vector<size_t> &order,
                          TableDifference &difference, const std::function<void(const SqlRow &, const SqlRow &)> &matched)
{
    const RowOrder rowOrder{order};
    size_t i = 0;
    size_t j = 0;
    while (i < rows1.size() || j < rows2.size()) {
        const int side = i == rows1.size() ? 1 : (j == rows2.size() ? -1 : rowOrder.compare(rows1[i], rows2[j]));
        if (side < 0) {
            difference.removedRows.push_back(std::move(rows1[i++]));
        } else if (side > 0) {
            difference.addedRows.push_back(std::move(rows2[j++]));
        } else {
            matched(rows1[i], rows2[j]);
            ++i;
            ++j;
        }
    }
}

void TableComparer::matchByKey(std::vector<SqlRow> &rows1, std::vector<SqlRow> &rows2, const std::vector<size_t> &key,
                               TableDifference &difference)
{
    merge(rows1, rows2, key, difference, [&key, &difference](const SqlRow &row1, const SqlRow &row2) {
        std::string keyText;
        for (size_t index : key)
            keyText += (keyText.empty() ? "" : ", ") + difference.commonColumns[index] + "=" + row1[index].displayText();
        bool changed = false;
        for (size_t column = 0; column < difference.commonColumns.size(); ++column) {
            if (row1[column] != row2[column]) {
                difference.changedValues.push_back({keyText, difference.commonColumns[column], row1[column], row2[column]});
                changed = true;
            }
        }
        difference.changedRows += changed ? 1 : 0;
    });
}

void TableComparer::matchWholeRows(std::vector<SqlRow> &rows1, std::vector<SqlRow> &rows2, TableDifference &difference)
{
    const std::vector<size_t> all = allIndexes(difference.commonColumns.size());
    const RowOrder order{all};
    std::sort(rows1.begin(), rows1.end(), order);
    std::sort(rows2.begin(), rows2.end(), order);
    merge(rows1, rows2, all, difference, [](const SqlRow &, const SqlRow &) {});
}
