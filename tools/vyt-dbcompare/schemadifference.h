#pragma once

#include <string>

// One thing that differs in the schemas: an object of the schema table (a table, index,
// view or trigger) present in one database only or defined otherwise, or a part of a
// table's declaration (its primary key, a column's constraints, its UNIQUE constraints, its
// foreign keys). DB1 is the database compared, DB2 the one it is compared with.
struct SchemaDifference {
    enum class Kind { OnlyInDb1, OnlyInDb2, Differs };

    Kind kind = Kind::Differs;
    std::string type;    // "table", "index", "view", "trigger", or "primary key", "column", ...
    std::string name;    // the object's or column's name; empty for a table-wide part
    std::string table;   // the table the object or part belongs to
    bool isObject = false;
    // Of a view defined with the same tokens: the names of its result columns differ, which
    // SQLite takes from the text as written, white space and all; the texts are those names.
    bool columnNames = false;
    std::string db1Text; // definition or description in DB1; empty when absent there
    std::string db2Text;

    std::string what() const { return name.empty() ? type : type + " " + name; }
};
