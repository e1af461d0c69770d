#pragma once

#include "failure.h"
#include "spoolfile.h"
#include "tabledifference.h"

#include <cstdint>
#include <functional>

// The lines of one table's sheet, which the comparison finds interleaved: changed values,
// removed rows and added rows, each section in a spool file of its own, so that the sheet
// can be written section by section afterwards. A section keeps no more lines than a sheet
// can list; the counts of the table are kept by its TableDifference.
class DifferenceSpool
{
public:
    explicit DifferenceSpool(std::uint64_t maxLines);

    bool open(Failure &failure);
    // Empties every section for the next table.
    void clear();

    void addChange(const ChangedValue &change);
    // A row listed the given number of times.
    void addRemoved(const SqlRow &row, std::uint64_t copies);
    void addAdded(const SqlRow &row, std::uint64_t copies);

    // Hands the kept lines of a section to each in order, until it returns false.
    bool readChanges(const std::function<bool(const ChangedValue &)> &each, Failure &failure);
    bool readRemoved(const std::function<bool(const SqlRow &)> &each, Failure &failure);
    bool readAdded(const std::function<bool(const SqlRow &)> &each, Failure &failure);

    // The cells of the kept lines, and the bytes of their values, for the size of the sheet.
    std::uint64_t cells() const { return m_cells; }
    std::uint64_t valueBytes() const { return m_valueBytes; }

private:
    struct Section {
        SpoolFile file;
        std::uint64_t entries = 0;
        std::uint64_t lines = 0;
    };

    void addRow(Section &section, const SqlRow &row, std::uint64_t copies);
    static bool readRows(Section &section, const std::function<bool(const SqlRow &)> &each, Failure &failure);

    std::uint64_t m_maxLines;
    std::uint64_t m_cells = 0;
    std::uint64_t m_valueBytes = 0;
    Section m_changes;
    Section m_removed;
    Section m_added;
};
