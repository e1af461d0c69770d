#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3_stmt;

// One value read from a database, kept with its storage class. Values are ordered by
// class (NULL, numbers, text, blob) and then by content, bytewise for text and blobs,
// numerically for numbers. compare() then puts an integer before a real of the same
// amount, so that a changed storage class shows as a change; sortOrder() holds them equal,
// as SQLite's ORDER BY does.
class SqlValue
{
public:
    enum class Type { Null, Integer, Real, Text, Blob };

    SqlValue() = default;
    static SqlValue fromColumn(sqlite3_stmt *statement, int column);
    static SqlValue fromInteger(std::int64_t integer);
    static SqlValue fromReal(double real);
    // A text or blob value with the given bytes.
    static SqlValue fromBytes(Type type, std::string bytes);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }

    // Negative, zero or positive as this value sorts before, equal to or after other.
    int compare(const SqlValue &other) const;
    bool operator==(const SqlValue &other) const { return compare(other) == 0; }
    bool operator!=(const SqlValue &other) const { return compare(other) != 0; }
    // As compare(), but an integer and a real of the same amount are equal: the order of
    // SQLite's ORDER BY with COLLATE BINARY.
    int sortOrder(const SqlValue &other) const;

    std::int64_t integer() const { return m_integer; }
    double real() const { return m_real; }
    const std::string &bytes() const { return m_bytes; }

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
