/*
 * Compares the schemas first, then pairs the tables of both databases by their folded names,
 * leaving out shadow tables, and compares each pair or lists a table found on one side only. One
 * DifferenceSpool is reused for every table. Each table's result gets its schema differences, a
 * progress line, and is handed to the report before the next table is compared. The first failure
 * ends the run, with the tables already added left in the report.
 */
#include "databasecomparer.h"

#include "differencespool.h"
#include "reportwriter.h"
#include "schemacomparer.h"
#include "sqlitedatabase.h"
#include "tablecomparer.h"

#include <xlsxwriter.h>

#include <map>

namespace {

// The tables of both databases under one folded name.
struct TablePair {
    const TableSchema *table1 = nullptr;
    const TableSchema *table2 = nullptr;
};

} // namespace

DatabaseComparer::DatabaseComparer(const SqliteDatabase &db1, const SqliteDatabase &db2, std::ostream &progress)
    : m_db1(db1)
    , m_db2(db2)
    , m_progress(progress)
{
}

bool DatabaseComparer::run(ReportWriter &report, Failure &failure)
{
    SchemaComparer schema(m_db1, m_db2);
    if (!schema.run(failure))
        return false;
    report.setSchemaObjects(schema.objectDifferences());
    // A std::map, so the tables come in order of their keys, and tables whose names give the same
    // key share one pair.
    std::map<std::string, TablePair> pairs;
    for (const TableSchema &table : m_db1.tables()) {
        if (!schema.isShadowTable(true, table.name))
            pairs[foldedName(table.name)].table1 = &table;
    }
    for (const TableSchema &table : m_db2.tables()) {
        if (!schema.isShadowTable(false, table.name))
            pairs[foldedName(table.name)].table2 = &table;
    }

    // A sheet lists no more lines than it has rows.
    DifferenceSpool spool(LXW_ROW_MAX);
    if (!spool.open(failure))
        return false;
    const TableComparer comparer(m_db1, m_db2);
    size_t number = 0;
    for (const auto &entry : pairs) {
        const TablePair &pair = entry.second;
        TableDifference difference;
        // Emptied per table, so each sheet lists only its own table's lines.
        spool.clear();
        bool ok;
        // Each map entry got at least one pointer, so when both are not set exactly one is.
        if (pair.table1 && pair.table2)
            ok = comparer.compare(*pair.table1, *pair.table2, difference, spool, failure);
        else
            ok = comparer.listOnlyTable(pair.table1 ? *pair.table1 : *pair.table2, pair.table1 != nullptr, difference,
                                        spool, failure);
        if (!ok)
            return false;
        // Set before the progress line, which counts these differences.
        difference.schemaDifferences = schema.tableDifferences(difference.name);
        // number counts from 1: the first of 5 tables prints "[1/5]".
        reportProgress(++number, pairs.size(), difference);
        if (!report.addTable(difference, spool, failure))
            return false;
    }
    return true;
}

void DatabaseComparer::reportProgress(size_t number, size_t count, const TableDifference &table)
{
    m_progress << "[" << number << "/" << count << "] table " << table.name << ": ";
    switch (table.presence) {
    case TableDifference::Presence::OnlyInDb1:
        m_progress << "only in DB1 (rows: " << table.removedRows << ")";
        break;
    case TableDifference::Presence::OnlyInDb2:
        m_progress << "only in DB2 (rows: " << table.addedRows << ")";
        break;
    case TableDifference::Presence::Both:
        // A table present in both databases without differences gets a short note; otherwise
        // schema and column differences are listed only when there are any, the row counts always.
        if (!table.hasDifferences()) {
            m_progress << "no differences";
            break;
        }
        if (!table.schemaDifferences.empty())
            m_progress << "schema differences: " << table.schemaDifferences.size() << ", ";
        if (!table.columnDifferences.empty())
            m_progress << "column differences: " << table.columnDifferences.size() << ", ";
        m_progress << "rows added: " << table.addedRows << ", removed: " << table.removedRows
                   << ", changed: " << table.changedRows;
        break;
    }
    // endl flushes, so each line appears as soon as its table is done.
    m_progress << std::endl;
}
