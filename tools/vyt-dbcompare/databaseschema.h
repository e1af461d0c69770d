#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

// One entry of a database's schema table: a table, index, view or trigger with the table
// it belongs to and its definition as stored.
struct SchemaObject {
    std::string type;
    std::string name;
    std::string table;
    std::string definition;
};

// A column's constraints as the report shows them ("NOT NULL, DEFAULT 0"), and in the form
// that compares them, the DEFAULT text read token by token as a definition is.
struct ColumnConstraints {
    std::string column;
    std::string text;
    std::string comparable;
};

// What the catalogue says about one table beyond its definition text, each part as the
// report shows it.
struct TableDetails {
    std::string table;
    std::vector<ColumnConstraints> columnConstraints;
    std::string primaryKey;                                             // "(site, part)", empty without one
    std::vector<std::string> uniqueConstraints;                         // "(code)", sorted
    std::vector<std::string> foreignKeys;                               // "(part) REFERENCES parts(id)", sorted
    std::string comparableDefinition;    // as SqlText::comparable() gives it
    std::vector<std::string> checkNames; // of its CHECKs without a CONSTRAINT name, as SQLite keeps them
};

// The schema of one database: its objects without the internal ones, the shadow tables of
// its virtual tables (folded names), the details of each of its other tables, and the names
// of each view's result columns as SQLite gives them, quoted ("a+b", "total"), or why they
// cannot be read.
struct DatabaseSchema {
    std::vector<SchemaObject> objects;
    std::set<std::string> shadowTables;
    std::map<std::string, TableDetails> tables;     // by folded name
    std::map<std::string, std::string> viewColumns; // by folded name
};
