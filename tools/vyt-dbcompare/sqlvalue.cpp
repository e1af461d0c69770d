#include "sqlvalue.h"

#include <sqlite3.h>

#include <charconv>
#include <cstring>

namespace {

int classRank(SqlValue::Type type)
{
    switch (type) {
    case SqlValue::Type::Null:
        return 0;
    case SqlValue::Type::Integer:
    case SqlValue::Type::Real:
        return 1;
    case SqlValue::Type::Text:
        return 2;
    case SqlValue::Type::Blob:
        return 3;
    }
    return 4;
}

template<typename T>
int threeWay(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Compares an integer with a real exactly, without rounding the integer to a double.
int compareIntegerReal(std::int64_t integer, double real)
{
    if (real < -9223372036854775808.0)
        return 1;
    if (real >= 9223372036854775808.0)
        return -1;
    const auto truncated = static_cast<std::int64_t>(real);
    if (integer != truncated)
        return threeWay(integer, truncated);
    const double fraction = real - static_cast<double>(truncated);
    return fraction > 0 ? -1 : (fraction < 0 ? 1 : 0);
}

} // namespace

SqlValue SqlValue::fromColumn(sqlite3_stmt *statement, int column)
{
    SqlValue value;
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        value.m_type = Type::Integer;
        value.m_integer = sqlite3_column_int64(statement, column);
        break;
    case SQLITE_FLOAT:
        value.m_type = Type::Real;
        value.m_real = sqlite3_column_double(statement, column);
        break;
    case SQLITE_TEXT: {
        value.m_type = Type::Text;
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        value.m_bytes.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement, column)));
        break;
    }
    case SQLITE_BLOB: {
        value.m_type = Type::Blob;
        const auto *blob = static_cast<const char *>(sqlite3_column_blob(statement, column));
        value.m_bytes.assign(blob ? blob : "", static_cast<size_t>(sqlite3_column_bytes(statement, column)));
        break;
    }
    default:
        break;
    }
    return value;
}

SqlValue SqlValue::fromInteger(std::int64_t integer)
{
    SqlValue value;
    value.m_type = Type::Integer;
    value.m_integer = integer;
    return value;
}

SqlValue SqlValue::fromReal(double real)
{
    SqlValue value;
    value.m_type = Type::Real;
    value.m_real = real;
    return value;
}

SqlValue SqlValue::fromBytes(Type type, std::string bytes)
{
    SqlValue value;
    value.m_type = type;
    value.m_bytes = std::move(bytes);
    return value;
}

int SqlValue::compareNumbers(const SqlValue &other) const
{
    if (m_type == Type::Integer && other.m_type == Type::Integer)
        return threeWay(m_integer, other.m_integer);
    if (m_type == Type::Real && other.m_type == Type::Real)
        return threeWay(m_real, other.m_real);
    // Mixed: by amount, and an integer before a real of the same amount.
    const int amount = m_type == Type::Integer ? compareIntegerReal(m_integer, other.m_real)
                                               : -compareIntegerReal(other.m_integer, m_real);
    if (amount != 0)
        return amount;
    return m_type == Type::Integer ? -1 : 1;
}

int SqlValue::sortOrder(const SqlValue &other) const
{
    // compare() breaks a tie of amounts by the storage class; SQLite does not.
    if (m_type == Type::Integer && other.m_type == Type::Real)
        return compareIntegerReal(m_integer, other.m_real);
    if (m_type == Type::Real && other.m_type == Type::Integer)
        return -compareIntegerReal(other.m_integer, m_real);
    return compare(other);
}

int SqlValue::compare(const SqlValue &other) const
{
    const int rank = threeWay(classRank(m_type), classRank(other.m_type));
    if (rank != 0)
        return rank;
    switch (m_type) {
    case Type::Null:
        return 0;
    case Type::Integer:
    case Type::Real:
        return compareNumbers(other);
    case Type::Text:
    case Type::Blob:
        return threeWay(m_bytes.compare(other.m_bytes), 0);
    }
    return 0;
}

std::string SqlValue::displayText() const
{
    switch (m_type) {
    case Type::Null:
        return "NULL";
    case Type::Integer:
        return std::to_string(m_integer);
    case Type::Real: {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, m_real);
        std::string text(buffer, result.ptr);
        if (text.find_first_of(".eEni") == std::string::npos)
            text += ".0";
        return text;
    }
    case Type::Text:
        return m_bytes;
    case Type::Blob: {
        static const char digits[] = "0123456789ABCDEF";
        std::string text = "x'";
        text.reserve(m_bytes.size() * 2 + 3);
        for (unsigned char byte : m_bytes) {
            text += digits[byte >> 4];
            text += digits[byte & 0x0f];
        }
        return text + "'";
    }
    }
    return {};
}

const char *SqlValue::typeName() const
{
    switch (m_type) {
    case Type::Null:
        return "null";
    case Type::Integer:
        return "integer";
    case Type::Real:
        return "real";
    case Type::Text:
        return "text";
    case Type::Blob:
        return "blob";
    }
    return "";
}
