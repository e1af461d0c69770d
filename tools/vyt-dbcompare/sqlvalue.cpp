/*
 * Holds one value read from a database together with its storage class, and gives it both an order
 * and a printed form. fromColumn and the other factories set the type tag and fill only the field
 * that belongs to it: the integer, the real or the bytes. compare() orders values by class rank
 * first, then by compareNumbers or a bytewise comparison. sortOrder() reuses compare() but treats
 * an integer and a real of equal amount as equal. displayText() prints reals through realText and
 * blobs as upper-case hex.
 */
#include "sqlvalue.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Integer and Real share rank 1, so numbers of the two classes are ordered by amount and not split
// by class; 4 comes back only for a value that is none of the enumerators.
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

// Only operator< is used, so two doubles where neither is less, a NaN among them, give 0.
template<typename T>
int threeWay(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Compares an integer with a real exactly, without rounding the integer to a double.
int compareIntegerReal(std::int64_t integer, double real)
{
    // -9223372036854775808.0 is exactly -2^63, the lowest int64, so a real below it is below every
    // integer and the integer is the greater.
    if (real < -9223372036854775808.0)
        return 1;
    // 2^63 is one past the largest int64, so a real at or above it exceeds every integer; the two
    // checks keep the cast below within range.
    if (real >= 9223372036854775808.0)
        return -1;
    // The cast truncates toward zero: 2.5 gives 2 and -2.5 gives -2.
    const auto truncated = static_cast<std::int64_t>(real);
    // When the integer parts differ they decide: integer 3 against 2.5 compares 3 with 2 and gives
    // 1.
    if (integer != truncated)
        return threeWay(integer, truncated);
    // When the integer parts are equal, the fraction's sign decides: 2 against 2.5 leaves 0.5 and
    // gives -1; -2 against -2.5 leaves -0.5 and gives 1.
    const double fraction = real - static_cast<double>(truncated);
    return fraction > 0 ? -1 : (fraction < 0 ? 1 : 0);
}

// A real as SQLite writes it as text ("%!.15g"): in plain notation when its decimal exponent
// is from -4 to 14, otherwise as d.ddde+XX, always with a digit after the point (100000.0,
// 1.0e+15); infinity as Inf. The digits are the fewest that read back as the same real,
// so that two reals that differ never read alike (SQLite itself writes at most 15).
std::string realText(double real)
{
    if (std::isinf(real))
        return real < 0 ? "-Inf" : "Inf";
    if (std::isnan(real))
        return "NaN";
    if (real == 0)
        return "0.0"; // SQLite writes no sign for a negative zero
    char buffer[64];
    // Scientific format without a precision writes the shortest digits that read back as the same
    // double: 123.45 becomes "1.2345e+02".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, real, std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr); // [-]d[.ddd]e(+|-)XX
    const size_t mark = scientific.find('e');
    const bool negative = scientific[0] == '-';
    std::string digits;
    // Collects the significant digits without sign and point: "1.2345e+02" gives digits "12345"
    // and exponent 2.
    for (size_t i = negative ? 1 : 0; i < mark; ++i) {
        if (scientific[i] != '.')
            digits += scientific[i];
    }
    const int exponent = std::atoi(scientific.c_str() + mark + 1);
    std::string text = negative ? "-" : "";
    if (exponent < -4 || exponent >= 15) {
        // 1e15 has digits "1", so it gets a "0" after the point: "1.0e+15".
        text += digits.substr(0, 1) + "." + (digits.size() > 1 ? digits.substr(1) : std::string("0"));
        // The exponent is padded to at least two digits: 1e-5 gives "1.0e-05".
        const int size = std::abs(exponent);
        return text + (exponent < 0 ? "e-" : "e+") + (size < 10 ? "0" : "") + std::to_string(size);
    }
    // For an exponent from -4 to -1, zeros go between the point and the digits: 0.0015 has
    // exponent -3 and digits "15", which gives "0.0015".
    if (exponent < 0)
        return text + "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    // whole is the number of digits before the point: 123.45 gives 3, which splits "12345" into
    // "123.45".
    const size_t whole = static_cast<size_t>(exponent) + 1;
    // Fewer digits than whole places are padded with zeros: 100000 has digits "1" and whole 6,
    // which gives "100000.0".
    if (digits.size() <= whole)
        return text + digits + std::string(whole - digits.size(), '0') + ".0";
    return text + digits.substr(0, whole) + "." + digits.substr(whole);
}

} // namespace

// Any storage class not matched below, NULL among them, leaves the value as Null.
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
        // The text pointer is fetched before its byte count, and the length comes from that count
        // rather than a terminator, so NUL bytes inside the text are kept.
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

// Called by compare() only when both values are numbers; a mixed pair of equal amount, such as 2
// and 2.0, gives -1 with the integer first and 1 the other way round.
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

// For 2 and 2.0 this gives 0 where compare() gives -1; every other pair is passed on to compare().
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
    // Class rank decides first, so any NULL sorts before any number, any number before any text,
    // and any text before any blob.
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
        // std::string comparison of char compares bytes as unsigned values; threeWay reduces its
        // result to -1, 0 or 1.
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
    case Type::Real:
        return realText(m_real);
    case Type::Text:
        return m_bytes;
    case Type::Blob: {
        static const char digits[] = "0123456789ABCDEF";
        std::string text = "x'";
        text.reserve(m_bytes.size() * 2 + 3);
        for (unsigned char byte : m_bytes) {
            // Each byte becomes two upper-case hex digits, high nibble first: the bytes 0x0A 0xFF
            // give x'0AFF'.
            text += digits[byte >> 4];
            text += digits[byte & 0x0f];
        }
        // Appended in place: a long blob's text is not copied.
        text += '\'';
        return text;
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
