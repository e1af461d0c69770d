#pragma once

#include <string>
#include <vector>

struct sqlite3;

// The sort of whole rows in a few ORDER BY terms, however many columns a table has (SQLite
// takes at most as many terms as a table may have columns). Two SQL functions, registered
// on a connection, turn a run of columns into one blob each:
// - vyt_sort_values(...): the values in an encoding whose bytewise order is the order of
//   SQLite's ORDER BY over them, one after the other: NULL, then numbers by amount (an
//   integer and a real of the same amount alike), then text and blobs bytewise;
// - vyt_sort_classes(...): one byte per value for its storage class, an integer before a real.
// Each value's encoding ends where the next one starts, so comparing two such blobs compares
// their values in turn.
class SortKey
{
public:
    static bool registerFunctions(sqlite3 *handle);
    // The ORDER BY terms that sort by the columns from begin to end (quoted names) as the
    // comparison's blocks do: all their values in turn, then all their storage classes.
    static std::string terms(sqlite3 *handle, const std::vector<std::string> &columns, size_t begin, size_t end);
};
