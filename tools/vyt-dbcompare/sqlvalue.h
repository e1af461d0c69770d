#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3_stmt;

// One value read from a database, kept with its storage class. Values are ordered by
// class (NULL, numbers, text, blob) and then by content; an integer and a real of the
// same amount are different values, so that a changed storage class shows as a change.
class SqlValue
{
public:
    enum class Type { Null, Integer, Real, Text, Blob };

    SqlValue() = default;
    static SqlValue fromColumn(sqlite3_stmt *statement, int column);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    std::int64_t integer() const { return m_integer; }
    double real() const { return m_real; }

    // Negative, zero or positive as this value sorts before, equal to or after other.
    int compare(const SqlValue &other) const;
    bool operator==(const SqlValue &other) const { return compare(other) == 0; }
    bool operator!=(const SqlValue &other) const { return compare(other) != 0; }

    // The value as a person reads it: numbers as SQLite prints them, text unchanged (all its
    // bytes, a NUL included), blobs as x'hex'; NULL gives "NULL".
    std::string displayText() const;
    const char *typeName() const;

private:
    int compareNumbers(const SqlValue &other) const;

    Type m_type = Type::Null;
    std::int64_t m_integer = 0;
    double m_real = 0.0;
    std::string m_bytes;
};

using SqlRow = std::vector<SqlValue>;
