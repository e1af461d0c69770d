#pragma once

#include "failure.h"
#include "tabledifference.h"

#include <string>
#include <vector>

struct lxw_worksheet;
class SheetWriter;
struct ReportFormats;

// Writes the comparison as an .xlsx workbook: a summary sheet with one line per table and
// the schema differences, and one sheet per table with differences. The workbook is written as a pending file and takes
// the report's name only when complete; on failure an existing report stays as it was.
class ReportWriter
{
public:
    ReportWriter(std::string reportPath, std::string db1Path, std::string db2Path);

    // Checks before the comparison that the report can be put where it is asked for.
    bool checkTarget(Failure &failure) const;
    bool write(const std::vector<TableDifference> &tables, const std::vector<SchemaDifference> &schemaObjects,
               Failure &failure) const;

private:
    bool writeSummary(lxw_worksheet *worksheet, const ReportFormats &formats, const std::vector<TableDifference> &tables,
                      const std::vector<SchemaDifference> &schemaObjects, const std::vector<std::string> &sheetNames,
                      Failure &failure) const;
    static void writeTableSheet(SheetWriter &sheet, const TableDifference &table);
    static void writeColumnDifferences(SheetWriter &sheet, const TableDifference &table);
    static void writeChangedValues(SheetWriter &sheet, const TableDifference &table);
    static void writeRows(SheetWriter &sheet, const std::string &heading, const std::vector<std::string> &columns,
                          const std::vector<SqlRow> &rows);
    static bool finishSheet(SheetWriter &sheet, Failure &failure);

    std::string m_reportPath;
    std::string m_db1Path;
    std::string m_db2Path;
};
