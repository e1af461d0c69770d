#pragma once

#include "schemadifference.h"

#include <string>
#include <vector>

class SheetWriter;

// Writes the schema differences into the report: the section of the summary that lists
// every object that differs, the section of a table's sheet with the table's own schema
// differences, and the short text of a table's summary line. Each section is written top
// to bottom from the sheet's current row.
class SchemaSectionWriter
{
public:
    static std::string summaryText(const std::vector<SchemaDifference> &differences);
    static void writeSummarySection(SheetWriter &sheet, const std::vector<SchemaDifference> &objects);
    static void writeTableSection(SheetWriter &sheet, const std::vector<SchemaDifference> &differences);

private:
    static std::string differenceText(const SchemaDifference &difference);
    static size_t lineCount(const std::string &text);
    static void writeLine(SheetWriter &sheet, const SchemaDifference &difference);
};
