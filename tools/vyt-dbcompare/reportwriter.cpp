#include "reportwriter.h"

#include "celltext.h"
#include "differencespool.h"
#include "pendingfile.h"
#include "schemasectionwriter.h"
#include "temporaryfolder.h"
#include "utf8.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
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

const char differsMark[] = " [... differs in the part not shown]";

// Whether two texts that differ read alike in their cells, both cut at the cell limit
// before the place where they differ.
bool alikeWhenCut(const std::string &text, const std::string &other)
{
    if (text == other || !CellText::mayBeCut(text) || !CellText::mayBeCut(other))
        return false;
    const CellText cell(text);
    return cell.isCut() && cell.text() == CellText(other).text();
}

// The mark of a value's storage class, as in "1 (integer)", so that it reads apart from a
// value of another class shown alike. None for NULL, which has its own format, nor for a
// text that is not valid UTF-8, which has its own mark: the text that would read as either
// is the one marked.
std::string classMark(const SqlValue &value)
{
    if (RowLookalikes::isUnmarkedKind(value))
        return {};
    return std::string(" (") + value.typeName() + ")";
}

// A value written with its storage class, which stands whole however long the value: the
// cut leaves room for it.
void writeMarked(SheetWriter &sheet, lxw_col_t column, const SqlValue &value)
{
    const std::string mark = classMark(value);
    if (mark.empty())
        sheet.value(column, value);
    else
        sheet.text(column, CellText(value.displayText(), CellText::maxUnits, CellText::defaultCutMark, mark));
}

// Whether two values that differ may still show alike: only values of two storage classes
// can, or two texts (one not valid UTF-8, the other spelling what is written for it).
bool mayShowAlike(const SqlValue &value, const SqlValue &other)
{
    return value.type() != other.type() || value.type() == SqlValue::Type::Text;
}

// Whether two values are written as cells of one kind: of one storage class, and for texts
// both valid UTF-8 or both not.
bool writtenAsOneKind(const SqlValue &value, const SqlValue &other)
{
    return value.type() == other.type()
        && (value.type() != SqlValue::Type::Text || Utf8::isValid(value.bytes()) == Utf8::isValid(other.bytes()));
}

// A value whose cell, cut at the cell limit, reads as the other's: where both are written as
// the same text in full, they differ in kind only and name it; otherwise they differ in the
// part not shown and say so, naming their kinds as well where those differ.
void writeCutAlike(SheetWriter &sheet, lxw_col_t column, const SqlValue &value, const SqlValue &other)
{
    const size_t whole = std::string::npos;
    const std::string text = value.displayText();
    if (CellText(text, whole).text() == CellText(other.displayText(), whole).text())
        writeMarked(sheet, column, value);
    else
        sheet.text(column, CellText(text, CellText::maxUnits, differsMark,
                                    writtenAsOneKind(value, other) ? std::string() : classMark(value)));
}

// One side of a changed value: as any listed value (numbers as number cells), but where
// both sides would read alike, so that the change shows: with the same text, or numbers of
// one amount such as 1 and 1.0, as text naming its storage class; cut alike at the cell
// limit, with a mark saying that they differ further on.
void writeChangedValue(SheetWriter &sheet, lxw_col_t column, const SqlValue &value, const SqlValue &other)
{
    const std::string text = value.displayText();
    const std::string otherText = other.displayText();
    if (text == otherText || value.sortOrder(other) == 0)
        writeMarked(sheet, column, value);
    else if (alikeWhenCut(text, otherText))
        writeCutAlike(sheet, column, value, other);
    else if (mayShowAlike(value, other) && RowLookalikes::shownText(value) == RowLookalikes::shownText(other))
        writeMarked(sheet, column, value);
    else
        sheet.value(column, value);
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

ReportWriter::~ReportWriter()
{
    // A workbook not finished is dropped unwritten; the pending file goes with it.
    if (m_workbook)
        lxw_workbook_free(m_workbook);
}

bool ReportWriter::checkTarget(Failure &failure) const
{
    const fs::path report = fs::u8path(m_reportPath); // UTF-8 on every platform
    const std::string what = "the report '" + m_reportPath + "'";
    std::error_code error;
    const fs::path folder = report.has_parent_path() ? report.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, error))
        return failure.set(ExitCode::ReportNotWritten, what + " cannot be written: its folder '" + folder.string() + "' does not exist");
    if (fs::is_directory(report, error))
        return failure.set(ExitCode::ReportNotWritten, what + " cannot be written: it is a folder");
    for (const std::string *input : {&m_db1Path, &m_db2Path}) {
        if (fs::exists(report, error) && fs::equivalent(report, fs::u8path(*input), error))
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

bool ReportWriter::begin(Failure &failure)
{
    m_pending = std::make_unique<PendingFile>(m_reportPath);
    if (!m_pending->create(failure))
        return false;
    lxw_workbook_options options{};
    m_storage.start(options);
    m_workbook = workbook_new_opt(m_pending->path().c_str(), &options);
    if (!m_workbook)
        return failure.set(ExitCode::ReportNotWritten, "the report '" + m_reportPath + "' cannot be created: out of memory");
    m_formats = createFormats(m_workbook);
    // The summary comes first in the workbook but is written last, when the names of the
    // table sheets it links to and the counts are known.
    SheetStorage::prepare(m_workbook, m_storage.placeSummary());
    const std::string name = m_namer.take(summaryName);
    m_summary = workbook_add_worksheet(m_workbook, name.c_str());
    m_written.push_back({name, CellDigest()});
    return m_summary != nullptr || failure.set(ExitCode::ReportNotWritten, "the summary sheet cannot be created");
}

lxw_worksheet *ReportWriter::addTableSheet(const TableDifference &table, SheetStorage::Place place, Failure &failure)
{
    SheetStorage::prepare(m_workbook, place);
    std::string &name = m_sheetNames.back();
    name = m_namer.take(table.name);
    lxw_worksheet *worksheet = workbook_add_worksheet(m_workbook, name.c_str());
    if (!worksheet) {
        // A name that Excel's own rules still reject: fall back to a plain numbered one.
        name = m_namer.take("Table " + std::to_string(m_tables.size()));
        worksheet = workbook_add_worksheet(m_workbook, name.c_str());
    }
    if (!worksheet)
        failure.set(ExitCode::ReportNotWritten, "no sheet can be created for table '" + table.name + "'");
    else
        m_written.push_back({name, CellDigest()});
    return worksheet;
}

bool ReportWriter::addTable(const TableDifference &table, DifferenceSpool &spool, Failure &failure)
{
    m_tables.push_back(table);
    m_sheetNames.emplace_back();
    if (!table.hasDifferences())
        return true;
    if (m_written.size() >= maxSheets) {
        ++m_tablesWithoutSheet;
        return true;
    }
    const SheetStorage::Place place = m_storage.placeTable(table, spool);
    lxw_worksheet *worksheet = addTableSheet(table, place, failure);
    if (!worksheet)
        return false;
    SheetWriter sheet(worksheet, m_formats);
    if (place == SheetStorage::Place::ShortenedInMemory)
        sheet.limitMemory(SheetStorage::memoryLimit);
    if (!writeTableSheet(sheet, table, spool, failure) || !finishSheet(sheet, failure))
        return false;
    m_written.back().cells = sheet.cells();
    return SheetStorage::checkWritten(worksheet, failure);
}

bool ReportWriter::finish(Failure &failure)
{
    // A workbook that cannot be complete is not put together: it is dropped unwritten.
    if (!writeSummary(failure) || !SheetStorage::checkWritten(m_summary, failure) || !close(failure))
        return false;
    return m_pending->commit(failure);
}

// Puts the workbook together and reads it back.
bool ReportWriter::close(Failure &failure)
{
    errno = 0;
    const lxw_error closed = workbook_close(m_workbook);
    m_workbook = nullptr;
    const std::string what = "the report '" + m_reportPath + "' cannot be written: ";
    if (closed != LXW_NO_ERROR) {
        std::string reason = lxw_strerror(closed);
        if (closed == LXW_ERROR_CREATING_XLSX_FILE && errno != 0)
            reason += std::string(" (") + std::strerror(errno) + ")";
        return failure.set(ExitCode::ReportNotWritten, what + reason);
    }
    std::string reason;
    WorkbookCheck check(m_pending->path(), std::move(m_written));
    if (check.run(reason))
        return true;
    // A full temporary folder loses what is written into a part's temporary file, not the
    // zip file's own structure, which goes straight into the workbook's file, checked.
    const std::string folder = check.zipFault() ? std::string()
                                                : "; is the temporary folder '" + TemporaryFolder::path() + "' full?";
    return failure.set(ExitCode::ReportNotWritten, what + "the workbook put together does not read back whole: " + reason + folder);
}

bool ReportWriter::writeSummary(Failure &failure)
{
    size_t differing = 0;
    for (const TableDifference &table : m_tables)
        differing += table.hasDifferences() ? 1 : 0;

    const ReportFormats &formats = m_formats;
    SheetWriter sheet(m_summary, formats);
    sheet.note(0, "Database comparison", formats.title);
    sheet.nextRow();
    sheet.text(0, "DB1", formats.bold);
    sheet.note(1, m_db1Path);
    sheet.nextRow();
    sheet.text(0, "DB2", formats.bold);
    sheet.note(1, m_db2Path);
    sheet.nextRow();
    sheet.text(0, "Result", formats.bold);
    const size_t objects = m_schemaObjects.size();
    const std::string schemaText = objects == 0 ? std::string()
        : " and in " + std::to_string(objects) + (objects == 1 ? " schema object" : " schema objects");
    sheet.note(1, differing == 0 && objects == 0
                      ? "No differences: both databases hold the same tables with the same columns and rows."
                      : "Differences in " + std::to_string(differing) + " of " + std::to_string(m_tables.size())
                          + " tables" + schemaText + "; rows added are only in DB2, rows removed only in DB1.",
               formats.bold);
    sheet.nextRow(2);
    worksheet_freeze_panes(m_summary, 6, 0);
    sheet.boldRow({"Table", "Where", "Rows matched by", "Column differences", "Rows added", "Rows removed",
                   "Rows changed", "Details", "Schema differences"},
                  formats.header);
    for (size_t i = 0; i < m_tables.size() && sheet.roomForLine(); ++i) {
        const TableDifference &table = m_tables[i];
        const bool inBoth = table.presence == TableDifference::Presence::Both;
        sheet.text(0, table.name);
        sheet.text(1, whereText(table.presence));
        sheet.text(2, inBoth ? table.matchedBy : std::string());
        sheet.text(3, inBoth ? columnDifferencesText(table) : std::string());
        sheet.number(4, static_cast<double>(table.addedRows));
        sheet.number(5, static_cast<double>(table.removedRows));
        sheet.number(6, static_cast<double>(table.changedRows));
        if (!m_sheetNames[i].empty())
            sheet.link(7, m_sheetNames[i]);
        sheet.text(8, SchemaSectionWriter::summaryText(table.schemaDifferences));
        sheet.nextRow();
    }
    if (m_tablesWithoutSheet > 0 && sheet.roomForLine()) {
        sheet.note(0, std::to_string(m_tablesWithoutSheet) + " of the tables with differences have no sheet of their own: "
                          "a workbook holds at most " + std::to_string(maxSheets) + " sheets.",
                   formats.bold);
        sheet.nextRow();
    }
    SchemaSectionWriter::writeSummarySection(sheet, m_schemaObjects);
    if (!finishSheet(sheet, failure))
        return false;
    m_written.front().cells = sheet.cells();
    return true;
}

bool ReportWriter::writeTableSheet(SheetWriter &sheet, const TableDifference &table, DifferenceSpool &spool,
                                   Failure &failure)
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
    RowLookalikes lookalikes;
    return writeChangedValues(sheet, table, spool, failure) && findLookalikes(table, spool, lookalikes, failure)
        && writeRows(sheet, "Rows removed: only in DB1", table.removedColumns, table.removedRows, spool,
                     RowLookalikes::Removed, lookalikes, failure)
        && writeRows(sheet, "Rows added: only in DB2", table.addedColumns, table.addedRows, spool, RowLookalikes::Added,
                     lookalikes, failure);
}

// The removed and added rows listed, by how they read, where the table has both: a
// removed row and an added one may differ only in storage classes.
bool ReportWriter::findLookalikes(const TableDifference &table, DifferenceSpool &spool, RowLookalikes &lookalikes,
                                  Failure &failure)
{
    if (table.removedRows == 0 || table.addedRows == 0)
        return true;
    using Rows = std::function<bool(const SqlRow &)>;
    const auto read = [&spool, &failure](RowLookalikes::Side side, const Rows &each) {
        return side == RowLookalikes::Removed ? spool.readRemoved(each, failure) : spool.readAdded(each, failure);
    };
    const bool fewerRemoved = table.removedRows <= table.addedRows;
    const RowLookalikes::Side first = fewerRemoved ? RowLookalikes::Removed : RowLookalikes::Added;
    const RowLookalikes::Side second = fewerRemoved ? RowLookalikes::Added : RowLookalikes::Removed;
    lookalikes.start(std::min(table.removedRows, table.addedRows));
    if (!read(first, [&lookalikes](const SqlRow &row) { return lookalikes.addFirst(row), true; })
        || !read(second, [&lookalikes](const SqlRow &row) { return lookalikes.addSecond(row), true; }))
        return false;
    lookalikes.sealCandidates();
    if (!read(first, [&lookalikes](const SqlRow &row) { return lookalikes.addFirstAgain(row), true; }))
        return false;
    if (!lookalikes.findAlike())
        return true;
    // Then the values of the rows alike, to mark only the cells where they differ.
    const bool cells = read(RowLookalikes::Removed, [&lookalikes](const SqlRow &row) {
                           return lookalikes.addCells(RowLookalikes::Removed, row), true;
                       })
        && read(RowLookalikes::Added, [&lookalikes](const SqlRow &row) {
               return lookalikes.addCells(RowLookalikes::Added, row), true;
           });
    lookalikes.sealCells();
    return cells;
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

bool ReportWriter::writeChangedValues(SheetWriter &sheet, const TableDifference &table, DifferenceSpool &spool,
                                      Failure &failure)
{
    if (table.changedValues == 0 || !sheet.hasRoomFor(4))
        return true;
    sheet.note(0,
               "Changed values (values: " + std::to_string(table.changedValues) + ", rows: "
                   + std::to_string(table.changedRows) + ")",
               sheet.formats().bold);
    sheet.nextRow();
    sheet.boldRow({"Key", "Column", "Value in DB1", "Value in DB2"}, sheet.formats().header);
    const bool read = spool.readChanges(
        [&sheet](const ChangedValue &change) {
            if (!sheet.roomForLine())
                return false;
            sheet.text(0, change.key);
            sheet.text(1, change.column);
            writeChangedValue(sheet, 2, change.db1Value, change.db2Value);
            writeChangedValue(sheet, 3, change.db2Value, change.db1Value);
            sheet.nextRow();
            return true;
        },
        failure);
    sheet.nextRow();
    return read;
}

bool ReportWriter::writeRows(SheetWriter &sheet, const std::string &heading, const std::vector<std::string> &columns,
                             std::uint64_t count, DifferenceSpool &spool, RowLookalikes::Side side,
                             const RowLookalikes &lookalikes, Failure &failure)
{
    if (count == 0 || !sheet.hasRoomFor(4))
        return true;
    sheet.note(0, heading + " (" + std::to_string(count) + ")", sheet.formats().bold);
    sheet.nextRow();
    sheet.boldRow(columns, sheet.formats().header);
    const auto writeRow = [&sheet, &lookalikes, side](const SqlRow &row) {
        if (!sheet.roomForLine())
            return false;
        const std::vector<bool> marked = lookalikes.marks(side, row);
        for (size_t column = 0; column < row.size(); ++column) {
            if (column < marked.size() && marked[column])
                writeMarked(sheet, static_cast<lxw_col_t>(column), row[column]);
            else
                sheet.value(static_cast<lxw_col_t>(column), row[column]);
        }
        sheet.nextRow();
        return true;
    };
    const bool read = side == RowLookalikes::Removed ? spool.readRemoved(writeRow, failure)
                                                     : spool.readAdded(writeRow, failure);
    sheet.nextRow();
    return read;
}
