#pragma once

#include "failure.h"
#include "tabledifference.h"

#include "sheetnamer.h"
#include "sheetstorage.h"
#include "rowlookalikes.h"
#include "sheetwriter.h"
#include "workbookcheck.h"

#include <memory>
#include <string>
#include <vector>

class DifferenceSpool;
class PendingFile;

// Writes the comparison as an .xlsx workbook: a summary sheet with one line per table and
// the schema differences, and one sheet per table with differences. The sheets are written
// as the tables are compared, large ones row by row into temporary files (SheetStorage), so
// that memory stays the same however large the tables; the summary, first in the workbook,
// is filled at the end; past the most sheets a workbook holds, a table with differences has
// its line on the summary only. The workbook is written as a pending file and takes the report's
// name only once it has been read back whole; on failure an existing report stays as it was.
class ReportWriter
{
public:
    // The most sheets a workbook holds, with the summary: a zip file without zip64's end
    // record counts at most 65,535 entries, and minizip writes none that unzip reads for
    // more; the workbook's other parts take 9 of them. A table with differences past these
    // has its line on the summary but no sheet.
    static constexpr size_t maxSheets = 65535 - 9;

    ReportWriter(std::string reportPath, std::string db1Path, std::string db2Path);
    ~ReportWriter();
    ReportWriter(const ReportWriter &) = delete;
    ReportWriter &operator=(const ReportWriter &) = delete;

    // Checks before the comparison that the report can be put where it is asked for.
    bool checkTarget(Failure &failure) const;
    // The schema objects that differ, listed on the summary; given before finish().
    void setSchemaObjects(std::vector<SchemaDifference> objects) { m_schemaObjects = std::move(objects); }
    // Starts the workbook under its temporary name, with the summary sheet first.
    bool begin(Failure &failure);
    // Adds a compared table: its line on the summary and, when it differs, its own sheet,
    // whose lines come from the spool.
    bool addTable(const TableDifference &table, DifferenceSpool &spool, Failure &failure);
    // Writes the summary, closes the workbook and gives it the report's name.
    bool finish(Failure &failure);

private:
    lxw_worksheet *addTableSheet(const TableDifference &table, SheetStorage::Place place, Failure &failure);
    bool writeSummary(Failure &failure);
    bool close(Failure &failure);
    static bool writeTableSheet(SheetWriter &sheet, const TableDifference &table, DifferenceSpool &spool, Failure &failure);
    static void writeColumnDifferences(SheetWriter &sheet, const TableDifference &table);
    static bool writeChangedValues(SheetWriter &sheet, const TableDifference &table, DifferenceSpool &spool,
                                   Failure &failure);
    static bool findLookalikes(const TableDifference &table, DifferenceSpool &spool, RowLookalikes &lookalikes,
                               Failure &failure);
    // The rows of one side; a row that reads as a row of the other side does has the
    // storage class marked on its cells where they differ.
    static bool writeRows(SheetWriter &sheet, const std::string &heading, const std::vector<std::string> &columns,
                          std::uint64_t count, DifferenceSpool &spool, RowLookalikes::Side side,
                          const RowLookalikes &lookalikes, Failure &failure);
    static bool finishSheet(SheetWriter &sheet, Failure &failure);

    std::string m_reportPath;
    std::string m_db1Path;
    std::string m_db2Path;
    std::unique_ptr<PendingFile> m_pending;
    lxw_workbook *m_workbook = nullptr;
    ReportFormats m_formats;
    SheetNamer m_namer;
    SheetStorage m_storage;
    lxw_worksheet *m_summary = nullptr;
    std::vector<TableDifference> m_tables;   // for the summary: names and counts, no rows
    std::vector<SchemaDifference> m_schemaObjects;
    std::vector<std::string> m_sheetNames;   // each table's sheet, empty when it has none
    std::vector<WorkbookCheck::Sheet> m_written; // every sheet made, in order, with what it holds
    size_t m_tablesWithoutSheet = 0;             // with differences, past the most sheets
};
