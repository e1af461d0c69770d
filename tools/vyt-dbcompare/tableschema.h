#pragma once

#include <string>
#include <vector>

// A column as the database declares it.
struct ColumnInfo {
    std::string name;
    std::string declaredType;
    int primaryKeyPosition = 0; // 1-based place in the primary key, 0 when not part of it
};

// A table's name and columns in declaration order.
struct TableSchema {
    std::string name;
    std::vector<ColumnInfo> columns;

    std::vector<std::string> primaryKey() const;
    const ColumnInfo *column(const std::string &columnName) const;
};

// SQLite compares identifiers without regard to the case of ASCII letters.
std::string foldedName(const std::string &name);
