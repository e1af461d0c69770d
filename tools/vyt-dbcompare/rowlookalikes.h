#pragma once

#include "sqlvalue.h"

#include <cstdint>
#include <string>
#include <vector>

// The removed and added rows of a table that would read alike on its sheet, so that they
// can be told apart: a row reads as its cells do, each by the text a reader sees, a number
// cell by its amount (1 and 1.0 alike, 0 and -0.0 alike, the integer 1 alike with the text
// "1"), any other cell by its text as written (a text that is not valid UTF-8 alike with the
// text that spells its hex form). In a row that reads as one of the other side, a cell is
// marked where its value may read as one of another kind and a row of the other side that
// reads as this row holds another value there. So two rows alike that differ carry their
// storage classes where they differ, and read apart. Kept as hashes: of the rows that may
// read alike, then, for each look of a row alike and column, of the one value that the
// side's rows of that look hold there (or that they hold several).
class RowLookalikes
{
public:
    enum Side { Removed = 0, Added = 1 };

    // The rows alike are found in three rounds: every row of one side (the one with fewer
    // rows, given their number), every row of the other, the first side's again. Then the
    // cells of the rows alike are added, if there are any.
    void start(std::uint64_t rows);
    void addFirst(const SqlRow &row);
    void addSecond(const SqlRow &row);
    void sealCandidates();
    void addFirstAgain(const SqlRow &row);
    // Whether some rows of the two sides read alike.
    bool findAlike();
    void addCells(Side side, const SqlRow &row);
    void sealCells();

    // For a row of the side: which of its cells are to carry their storage class; empty
    // when none is.
    std::vector<bool> marks(Side side, const SqlRow &row) const;

    // What a reader sees of the value's cell.
    static std::string shownText(const SqlValue &value);
    // Whether the value's cell may read as the cell of a value of another storage class,
    // or of a text that spells what the program writes for another kind of value.
    static bool mayReadAsAnother(const SqlValue &value);
    // Whether the value's cell is never marked, having a look of its own that a text may
    // spell: NULL, a text that is not valid UTF-8.
    static bool isUnmarkedKind(const SqlValue &value);

private:
    // The most cells kept a side, 12 bytes each (8 MB); past that every cell of a row alike
    // that may read as another is marked.
    static constexpr size_t maxCells = 700000;

    // The filter of the first round, of at most 2^20 bits (128 KB): the rows of the second
    // side that may read as one of the first are kept by their hash, and those of the
    // first that do are the rows alike.
    static constexpr std::uint64_t maxFilterBits = std::uint64_t(1) << 20;

    static bool shownAmount(const SqlValue &value, double &amount);
    static std::uint64_t rowHash(const SqlRow &row);
    // A column of the rows of one look, and a value, by their hashes, the value's by 32 bits
    // (as many as a text's checksum has) and never 0; 12 bytes.
    struct Cell {
        std::uint32_t placeHigh;
        std::uint32_t placeLow;
        std::uint32_t value; // 0: the rows of this look hold several values in this column
        bool samePlace(const Cell &other) const { return placeHigh == other.placeHigh && placeLow == other.placeLow; }
        bool operator<(const Cell &other) const
        {
            if (placeHigh != other.placeHigh)
                return placeHigh < other.placeHigh;
            return placeLow != other.placeLow ? placeLow < other.placeLow : value < other.value;
        }
    };
    static Cell cellOf(std::uint64_t look, size_t column, const SqlValue &value);
    static void seal(std::vector<Cell> &cells);
    static void seal(std::vector<std::uint64_t> &hashes);
    static bool holds(const std::vector<std::uint64_t> &hashes, std::uint64_t hash);

    std::vector<bool> m_filter;
    std::vector<std::uint64_t> m_candidates; // the second side's rows that pass the filter
    std::vector<std::uint64_t> m_alike;      // the hashes of rows that both sides have
    std::vector<Cell> m_cells[2];
    bool m_allCells[2] = {true, true};
};
