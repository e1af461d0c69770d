#pragma once

#include <string>
#include <vector>

struct sqlite3;

// The sort of whole rows in a few ORDER BY terms, however many columns a table has (SQLite
// takes at most as many terms as a table may have columns) and however long its values
// are. A SQL function, registered on a connection, turns a run of columns into one blob:
// vyt_sort_row(...) gives the values in an encoding whose bytewise order is the order of
// SQLite's ORDER BY over them, one after the other (NULL, then numbers by amount, an integer
// and a real of the same amount alike, then text and blobs bytewise), followed by one byte
// per value for its storage class, an integer before a real. Each value's encoding ends
// where the next one starts, so comparing two such blobs compares their values in turn.
// Past 1 KB the blob holds the first KB and the SHA-256 of the whole: rows that long are
// sorted by their first bytes and then in an order of their own, equal ones still together,
// and the sorted records stay small whatever a row holds. vyt_sort_key(...) is the same
// without the storage classes, for the order of key values, in which an integer and a real
// of the same amount are one key (its digest, past 1 KB, holds them alike too).
class SortKey
{
public:
    static bool registerFunctions(sqlite3 *handle);
    // The terms that sort by the columns from begin to end (quoted names), one blob each.
    static std::vector<std::string> terms(sqlite3 *handle, const std::vector<std::string> &columns, size_t begin,
                                          size_t end);
    // The terms that sort by the values of the key columns (quoted names), one blob each.
    static std::vector<std::string> keyTerms(sqlite3 *handle, const std::vector<std::string> &columns);
    // The number of columns in each of the terms for so many columns.
    static std::vector<size_t> termSizes(sqlite3 *handle, size_t columns);
    // Calls of a function of any number of arguments over the columns from begin to end,
    // as many columns to a call as a function takes arguments.
    static std::vector<std::string> calls(sqlite3 *handle, const char *function, const std::vector<std::string> &columns,
                                          size_t begin, size_t end);

private:
    static size_t columnsPerCall(sqlite3 *handle);
};
