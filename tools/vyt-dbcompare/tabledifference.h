#pragma once

#include "schemadifference.h"
#include "sqlvalue.h"

#include <cstdint>
#include <string>
#include <vector>

// A column present in one database only, or declared with another type.
struct ColumnDifference {
    enum class Kind { OnlyInDb1, OnlyInDb2, TypeDiffers };
    Kind kind = Kind::OnlyInDb1;
    std::string column;
    std::string db1Type;
    std::string db2Type;
};

// One value that differs between two rows with the same key.
struct ChangedValue {
    std::string key;
    std::string column;
    SqlValue db1Value;
    SqlValue db2Value;
};

// What differs in one table, counted; the changed values and the rows themselves are
// kept in a DifferenceSpool until the table's sheet is written. DB1 is the database
// compared, DB2 the one it is compared with: rows only in DB2 are "added", rows only in
// DB1 "removed".
struct TableDifference {
    enum class Presence { Both, OnlyInDb1, OnlyInDb2 };

    std::string name;
    Presence presence = Presence::Both;
    std::string matchedBy;                 // how rows were matched, as the report says it
    std::vector<ColumnDifference> columnDifferences;
    std::vector<std::string> commonColumns;  // the columns compared: in both databases
    std::vector<std::string> removedColumns; // the columns of the removed rows: common ones first
    std::vector<std::string> addedColumns;   // the columns of the added rows: common ones first
    std::uint64_t removedRows = 0;
    std::uint64_t addedRows = 0;
    std::uint64_t changedValues = 0;
    std::uint64_t changedRows = 0;
    std::vector<SchemaDifference> schemaDifferences; // the table's own: definition, indexes, triggers

    bool hasDifferences() const
    {
        return presence != Presence::Both || !columnDifferences.empty() || removedRows > 0 || addedRows > 0
            || changedRows > 0 || !schemaDifferences.empty();
    }
};
