#pragma once

#include "celldigest.h"
#include "celltext.h"
#include "sqlvalue.h"

#include <xlsxwriter.h>

#include <cstdint>
#include <string>
#include <vector>

// The cell formats of a report, created once per workbook.
struct ReportFormats {
    lxw_format *title = nullptr;
    lxw_format *bold = nullptr;
    lxw_format *header = nullptr;
    lxw_format *null = nullptr;
    lxw_format *link = nullptr;
    lxw_format *definition = nullptr; // wrapped, at the top of its cell: schema definitions
};

// Writes one worksheet line by line: cells of the current row, the row cursor, the
// sheet's row limit (and, for a sheet built in memory that may take only so much, that
// limit), and column widths that fit the longest text written. It sums up the cells and
// links written, a later write to a cell replacing the earlier one as in the sheet, so
// that the workbook read back can be checked against them.
class SheetWriter
{
public:
    // Memory of one cell in libxlsxwriter's sheets built in memory, without its text.
    static constexpr std::uint64_t cellBytes = 128;

    SheetWriter(lxw_worksheet *sheet, const ReportFormats &formats);

    // Whether value() writes the value as a number cell, and the amount it holds.
    static bool numberCell(const SqlValue &value, double &amount);

    void text(lxw_col_t column, const std::string &content, lxw_format *format = nullptr);
    void text(lxw_col_t column, const CellText &cell, lxw_format *format = nullptr);
    // Text that may run over the empty cells to its right: it does not widen its column.
    void note(lxw_col_t column, const std::string &content, lxw_format *format = nullptr);
    void number(lxw_col_t column, double value);
    void value(lxw_col_t column, const SqlValue &value);
    // A link to the top of the named sheet, counted by its place in the workbook.
    void link(lxw_col_t column, const std::string &sheetName);
    void boldRow(const std::vector<std::string> &cells, lxw_format *format);
    void nextRow(lxw_row_t count = 1);
    // Makes the current row tall enough for the given number of text lines; called before
    // the row's cells are written.
    void setLines(size_t lines);

    // Lists lines only until the sheet takes about this much memory.
    void limitMemory(std::uint64_t bytes) { m_memoryLimit = bytes; }

    // Whether the given number of further rows still fits on the sheet, which is not full.
    bool hasRoomFor(size_t rows) const;
    // Whether one more listed line fits; when it does not, the sheet gets a line saying
    // that what follows is not listed (once), it is full, and false is returned.
    bool roomForLine();
    // Sets the column widths; the first write error, if any (LXW_NO_ERROR otherwise).
    lxw_error finish();

    // The place within the workbook that a link to the sheet of this name holds.
    static std::string linkLocation(const std::string &sheetName);

    const ReportFormats &formats() const { return m_formats; }
    // The cells and links written, complete once finish() has been called.
    const CellDigest &cells() const { return m_cells; }

private:
    struct WrittenCell {
        lxw_col_t column;
        CellDigest::Kind kind;
        std::uint64_t value;
    };

    bool record(lxw_error error);
    std::vector<size_t> &placesOf(CellDigest::Kind kind);
    void written(lxw_col_t column, CellDigest::Kind kind, std::uint64_t value);
    void writtenText(lxw_col_t column, const std::string &text);
    void writeString(lxw_col_t column, const CellText &cell, lxw_format *format);
    void endRow();
    void widen(lxw_col_t column, size_t characters);
    void count(size_t textBytes);

    lxw_worksheet *m_sheet;
    const ReportFormats &m_formats;
    lxw_row_t m_row = 0;
    std::vector<size_t> m_widths;
    lxw_error m_error = LXW_NO_ERROR;
    bool m_full = false;
    std::uint64_t m_memoryLimit = 0; // none
    std::uint64_t m_memory = 0;      // by estimate
    CellDigest m_cells;               // of the rows before the current one
    std::vector<WrittenCell> m_rowCells; // of the current row
    // By column: 1 + the place in m_rowCells of the current row's value and link, 0 for none.
    std::vector<size_t> m_valuePlaces;
    std::vector<size_t> m_linkPlaces;
};
