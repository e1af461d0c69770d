#pragma once

#include "sqlvalue.h"

#include <string>

// The values of a row read back from its sort key (SortKey), where the key holds them all:
// a key that is not cut is the values' encoding and their storage classes, from which each
// value comes back as SQLite gives it. Not so for a cut key, nor for a real zero, whose
// sign the key does not keep: such a row is read from its table again.
class SortKeyValues
{
public:
    // Appends the key's count values to row; false when the key does not hold them.
    static bool read(const std::string &key, size_t count, SqlRow &row);

private:
    SortKeyValues(const std::string &key, size_t count);
    bool value(char storageClass, SqlValue &value);
    bool number(bool negative, bool real, SqlValue &value);
    bool bytes(SqlValue::Type type, SqlValue &value);

    const std::string &m_key;
    size_t m_position = 0;
    size_t m_valuesEnd; // where the storage classes start
};
