#pragma once

#include "databaseschema.h"
#include "failure.h"
#include "schemadifference.h"

#include <string>
#include <vector>

class SqliteDatabase;

// Compares the schemas of two databases: the objects of their schema tables by type and
// name, with definitions of the same tokens counted equal, and for each table in both the
// parts of its declaration that the catalogue reports. Where SQLite keeps text as written,
// objects of the same tokens are compared by that text as it is: the names of a view's
// result columns, the texts of a table's unnamed CHECKs. Internal objects and the shadow
// tables of virtual tables are left out.
class SchemaComparer
{
public:
    SchemaComparer(const SqliteDatabase &db1, const SqliteDatabase &db2);

    bool run(Failure &failure);

    // Whether the table is kept by a virtual table of that database, and so not compared itself.
    bool isShadowTable(bool inDb1, const std::string &table) const;
    // Every object that differs, for the summary.
    std::vector<SchemaDifference> objectDifferences() const;
    // What differs in the table's own schema: its definition and declaration, its indexes
    // and triggers.
    std::vector<SchemaDifference> tableDifferences(const std::string &table) const;

private:
    void compareObjects();
    bool differentColumnNames(const std::string &foldedView, SchemaDifference &difference) const;
    void compareTables();
    void compareDetails(const std::string &table, const TableDetails &details1, const TableDetails &details2);
    void addPart(const std::string &type, const std::string &name, const std::string &table, const std::string &db1Text,
                 const std::string &db2Text);

    const SqliteDatabase &m_db1;
    const SqliteDatabase &m_db2;
    DatabaseSchema m_schema1;
    DatabaseSchema m_schema2;
    std::vector<SchemaDifference> m_differences;
};
