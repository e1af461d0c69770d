/*
 * Keeps each table's difference lines in three spool files as the comparison finds them and reads
 * them back section by section. A change is stored as key, column and both values; a row as its
 * copy count, its size and its values, so a row listed many times is stored once. Each section
 * stops taking lines at maxLines, and its entries count tells the readers how many records to
 * read. open must succeed before anything is added, and clear comes between tables.
 */
#include "differencespool.h"

#include <algorithm>

DifferenceSpool::DifferenceSpool(std::uint64_t maxLines)
    : m_maxLines(maxLines)
{
}

bool DifferenceSpool::open(Failure &failure)
{
    // The sections open in order and the first failure stops the rest, leaving its error in
    // failure.
    return m_changes.file.open(failure) && m_removed.file.open(failure) && m_added.file.open(failure);
}

void DifferenceSpool::clear()
{
    for (Section *section : {&m_changes, &m_removed, &m_added}) {
        section->file.clear();
        section->entries = 0;
        section->lines = 0;
    }
    m_cells = 0;
    m_valueBytes = 0;
}

void DifferenceSpool::addChange(const ChangedValue &change)
{
    // Past the limit a change is dropped without notice; the table's counts are kept elsewhere.
    if (m_changes.lines >= m_maxLines)
        return;
    m_changes.file.putText(change.key);
    m_changes.file.putText(change.column);
    m_changes.file.putValue(change.db1Value);
    m_changes.file.putValue(change.db2Value);
    ++m_changes.entries;
    ++m_changes.lines;
    // Four cells per change: key, column and the two values.
    m_cells += 4;
    m_valueBytes += change.key.size() + change.column.size() + change.db1Value.bytes().size() + change.db2Value.bytes().size();
}

void DifferenceSpool::addRow(Section &section, const SqlRow &row, std::uint64_t copies)
{
    // A zero count writes no record, so every stored record stands for at least one line.
    if (section.lines >= m_maxLines || copies == 0)
        return;
    // Copies are trimmed to the lines left: with maxLines 10 and 8 lines kept, 5 copies become 2.
    copies = std::min(copies, m_maxLines - section.lines);
    section.file.putCount(copies);
    section.file.putCount(row.size());
    std::uint64_t bytes = 0;
    for (const SqlValue &value : row) {
        section.file.putValue(value);
        bytes += value.bytes().size();
    }
    ++section.entries;
    section.lines += copies;
    m_cells += copies * row.size();
    // Cells and bytes are multiplied by the copies, as the sheet lists each copy.
    m_valueBytes += copies * bytes;
}

void DifferenceSpool::addRemoved(const SqlRow &row, std::uint64_t copies)
{
    addRow(m_removed, row, copies);
}

void DifferenceSpool::addAdded(const SqlRow &row, std::uint64_t copies)
{
    addRow(m_added, row, copies);
}

bool DifferenceSpool::readChanges(const std::function<bool(const ChangedValue &)> &each, Failure &failure)
{
    if (!m_changes.file.startReading(failure))
        return false;
    ChangedValue change;
    // Reads exactly as many records as were written, reusing one change.
    for (std::uint64_t i = 0; i < m_changes.entries; ++i) {
        if (!m_changes.file.getText(change.key) || !m_changes.file.getText(change.column)
            || !m_changes.file.getValue(change.db1Value) || !m_changes.file.getValue(change.db2Value))
            return m_changes.file.readFailed(failure);
        // each returning false ends the reading as a success.
        if (!each(change))
            break;
    }
    return true;
}

bool DifferenceSpool::readRows(Section &section, const std::function<bool(const SqlRow &)> &each, Failure &failure)
{
    if (!section.file.startReading(failure))
        return false;
    SqlRow row;
    for (std::uint64_t i = 0; i < section.entries; ++i) {
        std::uint64_t copies = 0;
        std::uint64_t size = 0;
        if (!section.file.getCount(copies) || !section.file.getCount(size))
            return section.file.readFailed(failure);
        // The reused row takes the stored size before its values are read into it.
        row.resize(static_cast<size_t>(size));
        for (SqlValue &value : row) {
            if (!section.file.getValue(value))
                return section.file.readFailed(failure);
        }
        for (std::uint64_t copy = 0; copy < copies; ++copy) {
            // A stop asked for in the middle of a row's copies still ends the reading as a
            // success.
            if (!each(row))
                return true;
        }
    }
    return true;
}

bool DifferenceSpool::readRemoved(const std::function<bool(const SqlRow &)> &each, Failure &failure)
{
    return readRows(m_removed, each, failure);
}

bool DifferenceSpool::readAdded(const std::function<bool(const SqlRow &)> &each, Failure &failure)
{
    return readRows(m_added, each, failure);
}
