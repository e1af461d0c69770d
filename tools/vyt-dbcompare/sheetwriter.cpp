#include "sheetwriter.h"

#include "celltext.h"

#include <algorithm>

namespace {

constexpr double minimumWidth = 8.0;
constexpr double maximumWidth = 80.0;

} // namespace

SheetWriter::SheetWriter(lxw_worksheet *sheet, const ReportFormats &formats)
    : m_sheet(sheet)
    , m_formats(formats)
{
    // Values are written as text on purpose: the report shows them exactly as stored.
    worksheet_ignore_errors(m_sheet, LXW_IGNORE_NUMBER_STORED_AS_TEXT, "A1:XFD1048576");
}

void SheetWriter::record(lxw_error error)
{
    if (m_error == LXW_NO_ERROR)
        m_error = error;
}

void SheetWriter::widen(lxw_col_t column, size_t characters)
{
    if (m_widths.size() <= column)
        m_widths.resize(column + 1, 0);
    m_widths[column] = std::max(m_widths[column], characters);
}

void SheetWriter::text(lxw_col_t column, const std::string &content, lxw_format *format)
{
    const bool bold = format == m_formats.bold || format == m_formats.header;
    widen(column, CellText(content).length() + (bold ? 3 : 0));
    note(column, content, format);
}

void SheetWriter::note(lxw_col_t column, const std::string &content, lxw_format *format)
{
    const CellText cell(content);
    if (!cell.text().empty())
        record(worksheet_write_string(m_sheet, m_row, column, cell.text().c_str(), format));
}

void SheetWriter::number(lxw_col_t column, double value)
{
    widen(column, std::to_string(static_cast<long long>(value)).size());
    record(worksheet_write_number(m_sheet, m_row, column, value, nullptr));
}

void SheetWriter::value(lxw_col_t column, const SqlValue &value)
{
    text(column, value.displayText(), value.isNull() ? m_formats.null : nullptr);
}

void SheetWriter::link(lxw_col_t column, const std::string &sheetName)
{
    // Sheet names carry no apostrophe, so quoting them needs no escaping.
    const std::string location = "internal:'" + sheetName + "'!A1";
    widen(column, CellText(sheetName).length());
    record(worksheet_write_url_opt(m_sheet, m_row, column, location.c_str(), m_formats.link, sheetName.c_str(), nullptr));
}

void SheetWriter::boldRow(const std::vector<std::string> &cells, lxw_format *format)
{
    for (size_t i = 0; i < cells.size(); ++i)
        text(static_cast<lxw_col_t>(i), cells[i], format);
    nextRow();
}

void SheetWriter::nextRow(lxw_row_t count)
{
    m_row += count;
}

void SheetWriter::setLines(size_t lines)
{
    constexpr double lineHeight = 15.0; // points, the default font's line
    if (lines > 1)
        record(worksheet_set_row(m_sheet, m_row, lineHeight * static_cast<double>(lines), nullptr));
}

bool SheetWriter::hasRoomFor(size_t rows) const
{
    return m_row + rows <= LXW_ROW_MAX;
}

bool SheetWriter::roomForLine()
{
    if (hasRoomFor(2))
        return true;
    if (!m_full && hasRoomFor(1)) {
        note(0, "Further lines are not listed: a worksheet holds at most 1048576 rows.", m_formats.bold);
        nextRow();
    }
    m_full = true;
    return false;
}

lxw_error SheetWriter::finish()
{
    for (size_t column = 0; column < m_widths.size(); ++column) {
        // Width units are digits of the default font; letters and bold headers run wider.
        const double width = std::clamp(static_cast<double>(m_widths[column]) * 1.2 + 2.0, minimumWidth, maximumWidth);
        record(worksheet_set_column(m_sheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column), width, nullptr));
    }
    return m_error;
}
