#include "sheetstorage.h"

#include "differencespool.h"
#include "openfilelimit.h"
#include "sheetwriter.h"
#include "tabledifference.h"
#include "temporaryfolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Files kept for what the program opens besides the sheets: the files of the differences,
// SQLite's temporary files, and those of putting the workbook together.
constexpr size_t reservedFiles = 32;
// Cells of a sheet besides its listed lines: its headings and headers.
constexpr std::uint64_t headingCells = 32;

} // namespace

void SheetStorage::start(lxw_workbook_options &options)
{
    const size_t files = OpenFileLimit::filesLeft();
    m_filesLeft = files > reservedFiles ? files - reservedFiles : 0;
    // Every part as a zip64 entry, whose local header has room for sizes past 4 GiB: one
    // written without it has sizes that its local header cannot hold.
    options.use_zip64 = LXW_TRUE;
#ifndef _WIN32
    // On Windows libxlsxwriter opens its files with the ANSI code page; there it finds the
    // user's temporary folder itself.
    m_folder = TemporaryFolder::path();
    options.tmpdir = &m_folder[0];
#else
    (void)options;
#endif
}

SheetStorage::Place SheetStorage::placeSummary()
{
    if (m_filesLeft == 0)
        return Place::Memory;
    --m_filesLeft;
    return Place::File;
}

std::uint64_t SheetStorage::estimate(const TableDifference &table, const DifferenceSpool &spool)
{
    std::uint64_t bytes = (spool.cells() + headingCells + 4 * table.columnDifferences.size()) * SheetWriter::cellBytes + spool.valueBytes();
    for (const SchemaDifference &difference : table.schemaDifferences)
        bytes += 4 * SheetWriter::cellBytes + difference.db1Text.size() + difference.db2Text.size();
    return bytes;
}

SheetStorage::Place SheetStorage::placeTable(const TableDifference &table, const DifferenceSpool &spool)
{
    if (estimate(table, spool) <= memoryLimit)
        return Place::Memory;
    if (m_filesLeft > 0) {
        --m_filesLeft;
        return Place::File;
    }
    return Place::ShortenedInMemory;
}

void SheetStorage::prepare(lxw_workbook *workbook, Place place)
{
    // libxlsxwriter reads the option as each sheet is created.
    workbook->options.constant_memory = place == Place::File ? LXW_TRUE : LXW_FALSE;
}

bool SheetStorage::checkWritten(lxw_worksheet *worksheet, Failure &failure)
{
    std::FILE *file = worksheet->optimize_tmpfile;
    if (!file)
        return true;
    // The last row waits in memory until the next one starts; it is written now, so that
    // the file is complete and putting the workbook together writes nothing more into it.
    if (worksheet->optimize_row)
        lxw_worksheet_write_single_row(worksheet);
    errno = 0;
    if (std::fflush(file) != 0 || std::ferror(file))
        return failure.set(ExitCode::ReportNotWritten, std::string("a temporary file of the report cannot be written: ")
                                                           + (errno != 0 ? std::strerror(errno) : "a write failed"));
    return true;
}
