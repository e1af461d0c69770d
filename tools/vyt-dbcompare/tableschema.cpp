/*
 * Gives a table's primary key in key order and finds a column by name, both by walking the columns
 * vector. Names are compared with only the ASCII letters A to Z folded to lower case, so "ID"
 * matches "id" but other bytes must be equal.
 */
#include "tableschema.h"

#include <algorithm>

std::string foldedName(const std::string &name)
{
    std::string folded = name;
    for (char &c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

std::vector<std::string> TableSchema::primaryKey() const
{
    std::vector<const ColumnInfo *> keyColumns;
    for (const ColumnInfo &info : columns) {
        if (info.primaryKeyPosition > 0)
            keyColumns.push_back(&info);
    }
    // Sorting by primaryKeyPosition turns declaration order into key order: b at position 2
    // declared before a at position 1 gives {a, b}.
    std::sort(keyColumns.begin(), keyColumns.end(),
              [](const ColumnInfo *a, const ColumnInfo *b) { return a->primaryKeyPosition < b->primaryKeyPosition; });
    std::vector<std::string> names;
    for (const ColumnInfo *info : keyColumns)
        names.push_back(info->name);
    return names;
}

const ColumnInfo *TableSchema::column(const std::string &columnName) const
{
    const std::string wanted = foldedName(columnName);
    for (const ColumnInfo &info : columns) {
        if (foldedName(info.name) == wanted)
            return &info;
    }
    return nullptr;
}
