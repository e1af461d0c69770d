#pragma once

#include "failure.h"

#include <xlsxwriter.h>

#include <cstdint>
#include <string>

class DifferenceSpool;
struct TableDifference;

// Where each sheet of the workbook is built until the workbook is put together. A large
// sheet goes row by row into a temporary file (libxlsxwriter's constant-memory mode), so
// that memory stays the same however large a table is; the file stays open until the
// workbook is finished, and a process may keep only so many files open (1024 on Linux by
// default, 8192 streams on Windows at most). A small sheet is built in memory, as little as
// a file's own row buffer takes. When no file is left, a large sheet is built in memory as
// far as a small one goes, and says that its further lines are not listed.
//
// The temporary files are checked after each sheet; what libxlsxwriter writes when it puts
// the workbook together is checked by reading the workbook back (WorkbookCheck).
class SheetStorage
{
public:
    enum class Place { Memory, File, ShortenedInMemory };

    // The memory a sheet built in memory may take, by estimate.
    static constexpr std::uint64_t memoryLimit = 256 * 1024;

    // Counts the files left, points libxlsxwriter's temporary files at the temporary folder
    // and makes every part a zip64 entry, before the workbook is created with the options.
    void start(lxw_workbook_options &options);
    // The place of the summary: a file while there is one, else memory.
    Place placeSummary();
    // The place of a table's sheet by the size of what it lists.
    Place placeTable(const TableDifference &table, const DifferenceSpool &spool);
    // Makes the workbook create its next sheet in the given place.
    static void prepare(lxw_workbook *workbook, Place place);
    // After a sheet is written: whether its temporary file, if any, holds all of it.
    static bool checkWritten(lxw_worksheet *worksheet, Failure &failure);

private:
    static std::uint64_t estimate(const TableDifference &table, const DifferenceSpool &spool);

    std::string m_folder;
    size_t m_filesLeft = 0;
};
