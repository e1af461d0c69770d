#include "reportwriter.h"

#include "pendingfile.h"
#include "schemasectionwriter.h"
#include "sheetnamer.h"
#include "sheetwriter.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const char summaryName[] = "Summary";

std::string whereText(TableDifference::Presence presence)
{
    switch (presence) {
    case TableDifference::Presence::Both:
        return "in both";
    case TableDifference::Presence::OnlyInDb1:
        return "only in DB1";
    case TableDifference::Presence::OnlyInDb2:
        return "only in DB2";
    }
    return {};
}

std::string kindText(ColumnDifference::Kind kind)
{
    switch (kind) {
    case ColumnDifference::Kind::OnlyInDb1:
        return "only in DB1";
    case ColumnDifference::Kind::OnlyInDb2:
        return "only in DB2";
    case ColumnDifference::Kind::TypeDiffers:
        return "type differs";
    }
    return {};
}

std::string typeText(const std::string &declaredType)
{
    return declaredType.empty() ? std::string("(none)") : declaredType;
}

std::string columnDifferencesText(const TableDifference &table)
{
    std::string text;
    for (const ColumnDifference &difference : table.columnDifferences) {
        text += text.empty() ? "" : "; ";
        text += difference.column + ": ";
        if (difference.kind == ColumnDifference::Kind::TypeDiffers)
            text += "type " + typeText(difference.db1Type) + " in DB1, " + typeText(difference.db2Type) + " in DB2";
        else
            text += kindText(difference.kind);
    }
    return text.empty() ? std::string("none") : text;
}

// A changed value whose text reads the same on both sides differs in its storage class;
// the class is added so that the line does not look like two equal values.
std::string changedValueText(const SqlValue &value, const SqlValue &other)
{
    std::string text = value.displayText();
    if (!value.isNull() && text == other.displayText())
        text += std::string(" (") + value.typeName() + ")";
    return text;
}

ReportFormats createFormats(lxw_workbook *workbook)
{
    ReportFormats formats;
    formats.title = workbook_add_format(workbook);
    format_set_bold(formats.title);
    format_set_font_size(formats.title, 14);
    formats.bold = workbook_add_format(workbook);
    format_set_bold(formats.bold);
    formats.header = workbook_add_format(workbook);
    format_set_bold(formats.header);
    format_set_bottom(formats.header, LXW_BORDER_THIN);
    format_set_bg_color(formats.header, 0xDDEBF7);
    formats.null = workbook_add_format(workbook);
    format_set_italic(formats.null);
    format_set_font_color(formats.null, LXW_COLOR_GRAY);
    formats.link = workbook_add_format(workbook);
    format_set_underline(formats.link, LXW_UNDERLINE_SINGLE);
    format_set_font_color(formats.link, LXW_COLOR_BLUE);
    formats.definition = workbook_add_format(workbook);
    format_set_text_wrap(formats.definition);
    format_set_align(formats.definition, LXW_ALIGN_VERTICAL_TOP);
    return formats;
}

} // namespace

ReportWriter::ReportWriter(std::string reportPath, std::string db1Path, std::string db2Path)
    : m_reportPath(std::move(reportPath))
    , m_db1Path(std::move(db1Path))
    , m_db2Path(std::move(db2Path))
{
}

bool ReportWriter::checkTarget(Failure &failure) const
{
    const fs::path report(m_reportPath);
    const std::string what = "the report '" + m_reportPath + "'";
    std::error_code error;
    const fs::path folder = report.has_parent_path() ? report.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, error))
        return failure.set(ExitCode::ReportNotWritten, what + " cannot be written: its folder '" + folder.string() + "' does not exist");
    if (fs::is_directory(report, error))
        return failure.set(ExitCode::ReportNotWritten, what + " cannot be written: it is a folder");
    for (const std::string *input : {&m_db1Path, &m_db2Path}) {
        if (fs::exists(report, error) && fs::equivalent(report, fs::path(*input), error))
            return failure.set(ExitCode::BadArguments, what + " is one of the databases to compare; choose another report file");
    }
    return true;
}

bool ReportWriter::finishSheet(SheetWriter &sheet, Failure &failure)
{
    const lxw_error error = sheet.finish();
    if (error != LXW_NO_ERROR)
        return failure.set(ExitCode::ReportNotWritten, std::string("a report cell cannot be written: ") + lxw_strerror(error));
    return true;
}

bool ReportWriter::write(const std::vector<TableDifference> &tables, const std::vector<SchemaDifference> &schemaObjects,
                         Failure &failure) const
{
    PendingFile pending(m_reportPath);
    if (!pending.create(failure))
        return false;
    lxw_workbook *workbook = workbook_new(pending.path().c_str());
    if (!workbook)
        return failure.set(ExitCode::ReportNotWritten, "the report '" + m_reportPath + "' cannot be created: out of memory");
    const ReportFormats formats = createFormats(workbook);

    // The summary comes first in the workbook but is written last, when the names of the
    // table sheets it links to are known.
    SheetNamer namer;
    lxw_worksheet *summary = workbook_add_worksheet(workbook, namer.take(summaryName).c_str());
    std::vector<std::string> sheetNames(tables.size());
    bool ok = summary != nullptr || failure.set(ExitCode::ReportNotWritten, "the summary sheet cannot be created");
    for (size_t i = 0; ok && i < tables.size(); ++i) {
        if (!tables[i].hasDifferences())
            continue;
        sheetNames[i] = namer.take(tables[i].name);
        lxw_worksheet *worksheet = workbook_add_worksheet(workbook, sheetNames[i].c_str());
        if (!worksheet) {
            // A name that Excel's own rules still reject: fall back to a plain numbered one.
            sheetNames[i] = namer.take("Table " + std::to_string(i + 1));
            worksheet = workbook_add_worksheet(workbook, sheetNames[i].c_str());
        }
        if (!worksheet) {
            ok = failure.set(ExitCode::ReportNotWritten, "no sheet can be created for table '" + tables[i].name + "'");
            break;
        }
        SheetWriter sheet(worksheet, formats);
        writeTableSheet(sheet, tables[i]);
        ok = finishSheet(sheet, failure);
    }
    if (ok)
        ok = writeSummary(summary, formats, tables, schemaObjects, sheetNames, failure);

    errno = 0;
    const lxw_error closed = workbook_close(workbook);
    if (ok && closed != LXW_NO_ERROR) {
        std::string reason = lxw_strerror(closed);
        if (closed == LXW_ERROR_CREATING_XLSX_FILE && errno != 0)
            reason += std::string(" (") + std::strerror(errno) + ")";
        ok = failure.set(ExitCode::ReportNotWritten, "the report '" + m_reportPath + "' cannot be written: " + reason);
    }
    return ok && pending.commit(failure);
}

bool ReportWriter::writeSummary(lxw_worksheet *worksheet, const ReportFormats &formats,
                                const std::vector<TableDifference> &tables,
                                const std::vector<SchemaDifference> &schemaObjects,
                                const std::vector<std::string> &sheetNames, Failure &failure) const
{
    size_t differing = 0;
    for (const TableDifference &table : tables)
        differing += table.hasDifferences() ? 1 : 0;

    SheetWriter sheet(worksheet, formats);
    sheet.note(0, "Database comparison", formats.title);
    sheet.nextRow();
    sheet.text(0, "DB1", formats.bold);
    sheet.note(1, m_db1Path);
    sheet.nextRow();
    sheet.text(0, "DB2", formats.bold);
    sheet.note(1, m_db2Path);
    sheet.nextRow();
    sheet.text(0, "Result", formats.bold);
    const std::string schemaText = schemaObjects.empty() ? std::string()
        : " and in " + std::to_string(schemaObjects.size()) + (schemaObjects.size() == 1 ? " schema object" : " schema objects");
    sheet.note(1, differing == 0 && schemaObjects.empty()
                      ? "No differences: both databases hold the same tables with the same columns and rows."
                      : "Differences in " + std::to_string(differing) + " of " + std::to_string(tables.size())
                          + " tables" + schemaText + "; rows added are only in DB2, rows removed only in DB1.",
               formats.bold);
    sheet.nextRow(2);
    worksheet_freeze_panes(worksheet, 6, 0);
    sheet.boldRow({"Table", "Where", "Rows matched by", "Column differences", "Rows added", "Rows removed",
                   "Rows changed", "Details", "Schema differences"},
                  formats.header);
    for (size_t i = 0; i < tables.size() && sheet.roomForLine(); ++i) {
        const TableDifference &table = tables[i];
        const bool inBoth = table.presence == TableDifference::Presence::Both;
        sheet.text(0, table.name);
        sheet.text(1, whereText(table.presence));
        sheet.text(2, inBoth ? table.matchedBy : std::string());
        sheet.text(3, inBoth ? columnDifferencesText(table) : std::string());
        sheet.number(4, static_cast<double>(table.addedRows.size()));
        sheet.number(5, static_cast<double>(table.removedRows.size()));
        sheet.number(6, static_cast<double>(table.changedRows));
        if (!sheetNames[i].empty())
            sheet.link(7, sheetNames[i]);
        sheet.text(8, SchemaSectionWriter::summaryText(table.schemaDifferences));
        sheet.nextRow();
    }
    SchemaSectionWriter::writeSummarySection(sheet, schemaObjects);
    return finishSheet(sheet, failure);
}

void ReportWriter::writeTableSheet(SheetWriter &sheet, const TableDifference &table)
{
    const ReportFormats &formats = sheet.formats();
    sheet.text(0, "Table", formats.bold);
    sheet.note(1, table.name, formats.bold);
    sheet.nextRow();
    sheet.text(0, "Where", formats.bold);
    sheet.note(1, whereText(table.presence));
    sheet.nextRow();
    if (table.presence == TableDifference::Presence::Both) {
        sheet.text(0, "Rows matched by", formats.bold);
        sheet.note(1, table.matchedBy);
        sheet.nextRow();
    }
    sheet.nextRow();
    writeColumnDifferences(sheet, table);
    SchemaSectionWriter::writeTableSection(sheet, table.schemaDifferences);
    writeChangedValues(sheet, table);
    writeRows(sheet, "Rows removed: only in DB1", table.removedColumns, table.removedRows);
    writeRows(sheet, "Rows added: only in DB2", table.addedColumns, table.addedRows);
}

void ReportWriter::writeColumnDifferences(SheetWriter &sheet, const TableDifference &table)
{
    if (table.columnDifferences.empty() || !sheet.hasRoomFor(4))
        return;
    sheet.note(0, "Column differences (" + std::to_string(table.columnDifferences.size()) + ")", sheet.formats().bold);
    sheet.nextRow();
    sheet.boldRow({"Column", "Difference", "Type in DB1", "Type in DB2"}, sheet.formats().header);
    for (const ColumnDifference &difference : table.columnDifferences) {
        sheet.text(0, difference.column);
        sheet.text(1, kindText(difference.kind));
        if (difference.kind != ColumnDifference::Kind::OnlyInDb2)
            sheet.text(2, typeText(difference.db1Type));
        if (difference.kind != ColumnDifference::Kind::OnlyInDb1)
            sheet.text(3, typeText(difference.db2Type));
        sheet.nextRow();
    }
    sheet.nextRow();
}

void ReportWriter::writeChangedValues(SheetWriter &sheet, const TableDifference &table)
{
    if (table.changedValues.empty() || !sheet.hasRoomFor(4))
        return;
    sheet.note(0,
               "Changed values (values: " + std::to_string(table.changedValues.size()) + ", rows: "
                   + std::to_string(table.changedRows) + ")",
               sheet.formats().bold);
    sheet.nextRow();
    sheet.boldRow({"Key", "Column", "Value in DB1", "Value in DB2"}, sheet.formats().header);
    for (size_t i = 0; i < table.changedValues.size() && sheet.roomForLine(); ++i) {
        const ChangedValue &change = table.changedValues[i];
        sheet.text(0, change.key);
        sheet.text(1, change.column);
        sheet.text(2, changedValueText(change.db1Value, change.db2Value), change.db1Value.isNull() ? sheet.formats().null : nullptr);
        sheet.text(3, changedValueText(change.db2Value, change.db1Value), change.db2Value.isNull() ? sheet.formats().null : nullptr);
        sheet.nextRow();
    }
    sheet.nextRow();
}

void ReportWriter::writeRows(SheetWriter &sheet, const std::string &heading, const std::vector<std::string> &columns,
                             const std::vector<SqlRow> &rows)
{
    if (rows.empty() || !sheet.hasRoomFor(4))
        return;
    sheet.note(0, heading + " (" + std::to_string(rows.size()) + ")", sheet.formats().bold);
    sheet.nextRow();
    sheet.boldRow(columns, sheet.formats().header);
    for (size_t i = 0; i < rows.size() && sheet.roomForLine(); ++i) {
        for (size_t column = 0; column < rows[i].size(); ++column)
            sheet.value(static_cast<lxw_col_t>(column), rows[i][column]);
        sheet.nextRow();
    }
    sheet.nextRow();
}
