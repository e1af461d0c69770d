#pragma once

#include "sqlvalue.h"

#include <cstdint>
#include <string>
#include <vector>

// The rows of one side of a table's sheet (removed or added) by how they read as written,
// so that a row of the other side that would read the same can be told apart: each cell
// by the text a reader sees, a number cell by its amount (1 and 1.0 alike, 0 and -0.0
// alike, the integer 1 alike with the text "1"), any other cell by its text as written
// (an invalid UTF-8 text alike with the text that spells its hex form). Kept as one hash
// a row.
class RowLookalikes
{
public:
    void add(const SqlRow &row);
    // Ready for lookalike(), once every row has been added.
    void seal();
    // Whether some row added reads as this one does.
    bool lookalike(const SqlRow &row) const;

    // What a reader sees of the value's cell.
    static std::string shownText(const SqlValue &value);
    // Whether the value's cell may read as the cell of a value of another storage class,
    // or of a text that spells what the program writes for another kind of value.
    static bool mayReadAsAnother(const SqlValue &value);

private:
    static std::uint64_t rowHash(const SqlRow &row);

    std::vector<std::uint64_t> m_hashes;
};
