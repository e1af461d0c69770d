/*
 * Turns schema differences into report text and rows. differenceText names the kind of difference,
 * and summaryText joins a table's differences into one line of text. writeLine fills the four
 * columns of one difference after sizing its row with lineCount. Each section writer puts a
 * heading and a header row at the sheet's current row, then one line per difference while the
 * sheet has room, so a long list stops where the sheet runs out of room.
 */
#include "schemasectionwriter.h"

#include "celltext.h"
#include "sheetwriter.h"

#include <algorithm>

// Gives the words of the Difference column: the side an object exists in, else what differs.
// columnNames is only looked at for the Differs kind.
std::string SchemaSectionWriter::differenceText(const SchemaDifference &difference)
{
    switch (difference.kind) {
    case SchemaDifference::Kind::OnlyInDb1:
        return "only in DB1";
    case SchemaDifference::Kind::OnlyInDb2:
        return "only in DB2";
    case SchemaDifference::Kind::Differs:
        break;
    }
    if (difference.columnNames)
        return "column names differ";
    return difference.isObject ? "definition differs" : "differs";
}

// Builds one "; "-separated line; for example a non-object difference with 3 in DB1 and 4 in DB2
// adds what() followed by ": 3 in DB1, 4 in DB2". An empty vector, or one with only tables found
// on one side, gives an empty text.
std::string SchemaSectionWriter::summaryText(const std::vector<SchemaDifference> &differences)
{
    std::string text;
    for (const SchemaDifference &difference : differences) {
        // A table in one database only says so in its line already.
        if (difference.isObject && difference.type == "table" && difference.kind != SchemaDifference::Kind::Differs)
            continue;
        // The separator goes only between parts, so the text neither starts nor ends with one.
        text += text.empty() ? "" : "; ";
        if (!difference.isObject)
            text += difference.what() + ": " + difference.db1Text + " in DB1, " + difference.db2Text + " in DB2";
        else if (difference.type == "table" && difference.kind == SchemaDifference::Kind::Differs)
            text += "definition differs";
        else
            text += difference.what() + " " + (difference.kind == SchemaDifference::Kind::Differs ? "differs" : differenceText(difference));
    }
    return text;
}

// Estimates the rows of text a cell needs: each line counts its CellText length divided by 75,
// rounded up, and at least 1. For example "abc\n" followed by 160 characters gives 1 + (160 + 74)
// / 75 = 1 + 3 = 4 lines.
size_t SchemaSectionWriter::lineCount(const std::string &text)
{
    // A definition's column is as wide as about this many characters when it has long lines.
    constexpr size_t charactersPerLine = 75;
    size_t lines = 0;
    // The <= lets the loop take the empty piece after a final newline, and it makes an empty text
    // count as one line.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // The length is measured on the text as CellText makes it for the cell, not by its raw
        // bytes.
        lines += std::max<size_t>(1, (CellText(text.substr(start, end - start)).length() + charactersPerLine - 1) / charactersPerLine);
        start = end + 1;
    }
    return lines;
}

void SchemaSectionWriter::writeLine(SheetWriter &sheet, const SchemaDifference &difference)
{
    // The row's height follows the taller of the two definitions.
    sheet.setLines(std::max(lineCount(difference.db1Text), lineCount(difference.db2Text)));
    // Definitions keep their own line breaks; every cell of the line starts at its top.
    lxw_format *format = sheet.formats().definition;
    sheet.text(0, difference.what(), format);
    sheet.text(1, differenceText(difference), format);
    // A side the object is missing from keeps its cell empty.
    if (difference.kind != SchemaDifference::Kind::OnlyInDb2)
        sheet.text(2, difference.db1Text, format);
    if (difference.kind != SchemaDifference::Kind::OnlyInDb1)
        sheet.text(3, difference.db2Text, format);
}

void SchemaSectionWriter::writeSummarySection(SheetWriter &sheet, const std::vector<SchemaDifference> &objects)
{
    // Nothing at all is written when the list is empty or the heading rows do not fit; the count
    // in the heading is the full count, even when roomForLine ends the list early.
    if (objects.empty() || !sheet.hasRoomFor(5))
        return;
    sheet.nextRow();
    sheet.note(0, "Schema differences (" + std::to_string(objects.size()) + ")", sheet.formats().bold);
    sheet.nextRow();
    sheet.boldRow({"Object", "Difference", "Definition in DB1", "Definition in DB2", "Table"}, sheet.formats().header);
    for (size_t i = 0; i < objects.size() && sheet.roomForLine(); ++i) {
        writeLine(sheet, objects[i]);
        // Only the summary has a fifth column, naming the table that the difference belongs to.
        sheet.text(4, objects[i].table, sheet.formats().definition);
        sheet.nextRow();
    }
}

void SchemaSectionWriter::writeTableSection(SheetWriter &sheet, const std::vector<SchemaDifference> &differences)
{
    if (differences.empty() || !sheet.hasRoomFor(4))
        return;
    sheet.note(0, "Schema differences (" + std::to_string(differences.size()) + ")", sheet.formats().bold);
    sheet.nextRow();
    sheet.boldRow({"What", "Difference", "In DB1", "In DB2"}, sheet.formats().header);
    for (size_t i = 0; i < differences.size() && sheet.roomForLine(); ++i) {
        writeLine(sheet, differences[i]);
        sheet.nextRow();
    }
    // A blank row after the list sets it apart from what follows on the table's sheet.
    sheet.nextRow();
}
