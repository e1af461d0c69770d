#pragma once

#include "sqlvalue.h"

#include <string>
#include <vector>

struct sqlite3;

// The values of a row carried through a sort that is not by them, in few bytes: a SQL
// function, vyt_row_values(...), gives a blob of the values as SQLite gives them, each its
// storage class and its content (a number as its 8 bytes, so that a real zero keeps its
// sign; a text or blob as its length and its bytes), where they take at most 1 KB, and NULL
// where they take more: such a row is read from its table again. So the sorted records
// stay small whatever a row holds.
class RowValues
{
public:
    static bool registerFunction(sqlite3 *handle);
    // The terms that carry the columns (quoted names), one blob (or NULL) each.
    static std::vector<std::string> terms(sqlite3 *handle, const std::vector<std::string> &columns);
    // Appends the term's count values to row; false when the term does not hold them.
    static bool read(const SqlValue &term, size_t count, SqlRow &row);
};
