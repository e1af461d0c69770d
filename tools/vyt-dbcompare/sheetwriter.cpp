/*
 * Writes one libxlsxwriter worksheet at a row cursor and keeps four things alongside: a character
 * count per column for its width, an estimate of the memory the cells take, the first library
 * error, and a digest of the cells written. A cell enters the current row's list only when its
 * write succeeds, and a later write of the same kind to the same column replaces the earlier
 * entry. nextRow() hashes that list with the row number into the CellDigest before moving the
 * cursor on. A value goes into a number cell only when the cell keeps it exactly; otherwise it is
 * written as text. finish() must come last: it flushes the final row, sets the column widths and
 * returns the first error.
 */
#include "sheetwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double minimumWidth = 8.0;
constexpr double maximumWidth = 80.0;
// Every integer whose magnitude is at most 2^53 converts to a double exactly. For example, 2^53 +
// 1 would round to 2^53, so such an integer goes out as text.
constexpr std::int64_t largestExactInteger = std::int64_t(1) << 53;

// Whether a number cell holds the amount exactly: libxlsxwriter writes a number with 16
// significant digits, and a workbook has no form for an infinite one.
bool cellKeeps(double amount)
{
    // Infinity and NaN have no number cell form, so they fall back to text.
    if (!std::isfinite(amount))
        return false;
    char written[32];
    // The number is printed the way the cell will hold it and then parsed back. For example, 0.1
    // prints as 0.1000000000000000 and parses back equal, so it is kept as a number. The sum 0.1 +
    // 0.2 (0.30000000000000004) prints as 0.3000000000000000 and parses to 0.3, which differs, so
    // it becomes text.
    std::snprintf(written, sizeof written, "%.16G", amount);
    return std::strtod(written, nullptr) == amount;
}

// The value as a number cell holds it, when it holds it without losing a digit.
bool exactAmount(const SqlValue &value, double &amount)
{
    if (value.type() == SqlValue::Type::Integer) {
        amount = static_cast<double>(value.integer());
        // amount is set even when the integer is out of range; only the returned flag decides
        // whether a number cell is used.
        return value.integer() >= -largestExactInteger && value.integer() <= largestExactInteger;
    }
    amount = value.real();
    // Null, text and blob values return false whatever amount holds.
    return value.type() == SqlValue::Type::Real && cellKeeps(amount);
}

} // namespace

SheetWriter::SheetWriter(lxw_worksheet *sheet, const ReportFormats &formats)
    : m_sheet(sheet)
    , m_formats(formats)
{
    // Text that looks like a number, and numbers that a number cell would round, are
    // written as text on purpose: the report shows them exactly as stored.
    worksheet_ignore_errors(m_sheet, LXW_IGNORE_NUMBER_STORED_AS_TEXT, "A1:XFD1048576");
}

// Only the first error is kept, so later failures cannot hide the cause. The returned flag lets
// each caller add a cell to the digest only after its write succeeded.
bool SheetWriter::record(lxw_error error)
{
    if (m_error == LXW_NO_ERROR)
        m_error = error;
    return error == LXW_NO_ERROR;
}

std::vector<size_t> &SheetWriter::placesOf(CellDigest::Kind kind)
{
    // A link is kept apart from the cell's value; each replaces only its own kind.
    return kind == CellDigest::Kind::Link ? m_linkPlaces : m_valuePlaces;
}

// places[column] holds one more than the entry's index in m_rowCells, so 0 means the column has no
// entry yet. For example, a first write to column 3 pushes entry 0 and sets places[3] to 1. A
// second write of the same kind to column 3 then overwrites entry 0 instead of adding another.
void SheetWriter::written(lxw_col_t column, CellDigest::Kind kind, std::uint64_t value)
{
    std::vector<size_t> &places = placesOf(kind);
    if (places.size() <= column)
        places.resize(static_cast<size_t>(column) + 1, 0);
    if (const size_t place = places[column]) {
        m_rowCells[place - 1].kind = kind;
        m_rowCells[place - 1].value = value;
        return;
    }
    m_rowCells.push_back({column, kind, value});
    places[column] = m_rowCells.size();
}

void SheetWriter::writtenText(lxw_col_t column, const std::string &text)
{
    written(column, CellDigest::Kind::Text, CellDigest::textValue(text.data(), text.size()));
}

// Each entry is hashed with the current m_row, so this must run before the row cursor moves. Only
// the place slots that were used are reset, which leaves both place vectors all zero for the next
// row without clearing them whole.
void SheetWriter::endRow()
{
    for (const WrittenCell &cell : m_rowCells) {
        m_cells.add(CellDigest::cellHash(m_row, cell.column, cell.kind, cell.value));
        placesOf(cell.kind)[cell.column] = 0;
    }
    m_rowCells.clear();
}

// Keeps the largest character count seen in each column, growing the vector with zeros as needed.
void SheetWriter::widen(lxw_col_t column, size_t characters)
{
    if (m_widths.size() <= column)
        m_widths.resize(column + 1, 0);
    m_widths[column] = std::max(m_widths[column], characters);
}

void SheetWriter::text(lxw_col_t column, const std::string &content, lxw_format *format)
{
    text(column, CellText(content), format);
}

// The estimate charges cellBytes (128) per cell plus the text's bytes; roomForLine() compares the
// running total with the limit.
void SheetWriter::count(size_t textBytes)
{
    m_memory += cellBytes + textBytes;
}

void SheetWriter::text(lxw_col_t column, const CellText &cell, lxw_format *format)
{
    // The bold and header formats add 3 characters because bold text runs wider.
    const bool bold = format == m_formats.bold || format == m_formats.header;
    widen(column, cell.length() + (bold ? 3 : 0));
    writeString(column, cell, format);
}

void SheetWriter::writeString(lxw_col_t column, const CellText &cell, lxw_format *format)
{
    // Memory is counted even for empty text. An empty string is not written, though, and leaves no
    // entry in the digest.
    count(cell.text().size());
    if (!cell.text().empty() && record(worksheet_write_string(m_sheet, m_row, column, cell.text().c_str(), format)))
        writtenText(column, cell.text());
}

void SheetWriter::note(lxw_col_t column, const std::string &content, lxw_format *format)
{
    // Skips widen(), so a long note leaves its column's width alone.
    writeString(column, CellText(content), format);
}

void SheetWriter::number(lxw_col_t column, double value)
{
    // The width comes from the integer part only, because the cast drops the fraction: 12.75 gives
    // "12", which counts as 2 characters.
    widen(column, std::to_string(static_cast<long long>(value)).size());
    count(0);
    if (record(worksheet_write_number(m_sheet, m_row, column, value, nullptr)))
        written(column, CellDigest::Kind::Number, CellDigest::numberValue(value));
}

bool SheetWriter::numberCell(const SqlValue &value, double &amount)
{
    return exactAmount(value, amount);
}

void SheetWriter::value(lxw_col_t column, const SqlValue &value)
{
    double amount;
    if (!exactAmount(value, amount)) {
        // A null value is written as its display text in the null format. Any value that a number
        // cell would not keep exactly goes through text() as well.
        text(column, value.displayText(), value.isNull() ? m_formats.null : nullptr);
        return;
    }
    widen(column, value.displayText().size());
    count(0);
    if (record(worksheet_write_number(m_sheet, m_row, column, amount, nullptr)))
        written(column, CellDigest::Kind::Number, CellDigest::numberValue(amount));
}

// The column gets two digest entries, one for the shown name (Text) and one for the location
// (Link). They sit in separate place vectors, so neither replaces the other. For example, the
// sheet name Orders gives the location 'Orders'!A1 and the address internal:'Orders'!A1.
void SheetWriter::link(lxw_col_t column, const std::string &sheetName)
{
    // Sheet names carry neither an apostrophe nor a "#", so quoting them needs no escaping
    // and libxlsxwriter keeps the place whole.
    const std::string location = linkLocation(sheetName);
    const std::string address = "internal:" + location;
    const CellText shown(sheetName);
    widen(column, shown.length());
    count(location.size() + shown.text().size());
    if (record(worksheet_write_url_opt(m_sheet, m_row, column, address.c_str(), m_formats.link, shown.text().c_str(),
                                       nullptr))) {
        writtenText(column, shown.text());
        written(column, CellDigest::Kind::Link, CellDigest::textValue(location.data(), location.size()));
    }
}

std::string SheetWriter::linkLocation(const std::string &sheetName)
{
    return "'" + sheetName + "'!A1";
}

void SheetWriter::boldRow(const std::vector<std::string> &cells, lxw_format *format)
{
    for (size_t i = 0; i < cells.size(); ++i)
        text(static_cast<lxw_col_t>(i), cells[i], format);
    nextRow();
}

// endRow() runs before the cursor moves, so the digest gets the row that was just written. A count
// above 1 leaves blank rows.
void SheetWriter::nextRow(lxw_row_t count)
{
    endRow();
    m_row += count;
}

void SheetWriter::setLines(size_t lines)
{
    constexpr double lineHeight = 15.0; // points, the default font's line
    // A single line keeps the default height. For example, 3 lines set the row to 45 points.
    if (lines > 1)
        record(worksheet_set_row(m_sheet, m_row, lineHeight * static_cast<double>(lines), nullptr));
}

bool SheetWriter::hasRoomFor(size_t rows) const
{
    // m_row is zero-based. For example, with m_row at 1048574, asking for 2 rows gives 1048576,
    // which is not more than LXW_ROW_MAX, so rows 1048574 and 1048575 still fit.
    return !m_full && m_row + rows <= LXW_ROW_MAX;
}

bool SheetWriter::roomForLine()
{
    const bool memory = m_memoryLimit == 0 || m_memory <= m_memoryLimit;
    // Two rows are asked for so that, after a listed line, one row always remains for the closing
    // note. A limit of 0 means no memory limit.
    if (memory && hasRoomFor(2))
        return true;
    if (hasRoomFor(1)) {
        note(0, memory ? "Further lines are not listed: a worksheet holds at most 1048576 rows."
                       : "Further lines are not listed: the workbook keeps as many large sheets as the system lets "
                         "the program keep files open.",
             m_formats.bold);
        nextRow();
    }
    // Once full, hasRoomFor() returns false, so later calls write no second note.
    m_full = true;
    return false;
}

lxw_error SheetWriter::finish()
{
    // The final row has had no nextRow(), so its cells are flushed into the digest here.
    endRow();
    for (size_t column = 0; column < m_widths.size(); ++column) {
        // Width units are digits of the default font; letters and bold headers run wider.
        const double width = std::clamp(static_cast<double>(m_widths[column]) * 1.2 + 2.0, minimumWidth, maximumWidth);
        record(worksheet_set_column(m_sheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column), width, nullptr));
    }
    return m_error;
}
