#pragma once

#include <cstddef>
#include <cstdint>

// What a worksheet holds, summed up so that the workbook read back from disk can be
// compared with what the program wrote into it: the number of its cells and the sum of one
// hash per cell, made of the cell's place and its value (a text by its checksum and length,
// a number by its bits). The sum does not depend on the order of the cells. A link counts
// as a cell of its own kind at its place, its value the place in the workbook it leads to
// (as a text).
class CellDigest
{
public:
    enum class Kind : std::uint8_t { Text = 1, Number = 2, Link = 3, Other = 4 };

    // A text's hash, built up piece by piece as the text comes.
    class TextHash
    {
    public:
        void add(const char *data, size_t size);
        std::uint64_t value() const;

    private:
        std::uint32_t m_crc = 0;
        std::uint64_t m_size = 0;
    };

    static std::uint64_t textValue(const char *data, size_t size);
    static std::uint64_t numberValue(double number);
    // The hash of one cell; rows and columns count from 0.
    static std::uint64_t cellHash(std::uint32_t row, std::uint32_t column, Kind kind, std::uint64_t value);

    void add(std::uint64_t cellHash)
    {
        ++m_cells;
        m_sum += cellHash;
    }
    std::uint64_t cells() const { return m_cells; }
    bool operator==(const CellDigest &other) const { return m_cells == other.m_cells && m_sum == other.m_sum; }
    bool operator!=(const CellDigest &other) const { return !(*this == other); }

private:
    std::uint64_t m_cells = 0;
    std::uint64_t m_sum = 0;
};
