/*
 * Turns a sort key that was not cut back into SqlValues. The last count bytes of the key are the
 * storage classes, one per value. The bytes before them are the values' encodings, read in turn
 * from m_position. Each value's mark must agree with its storage class, and read() succeeds only
 * when the encodings end exactly where the classes begin.
 */
#include "sortkeyvalues.h"

#include "sortkeyformat.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace SortKeyFormat;

SortKeyValues::SortKeyValues(const std::string &key, size_t count)
    : m_key(key)
    , m_valuesEnd(key.size() - count)
{
}

bool SortKeyValues::read(const std::string &key, size_t count, SqlRow &row)
{
    // A cut key is longer than prefixSize and no longer holds the values. The second test keeps
    // key.size() - count from wrapping around.
    if (key.size() > prefixSize || key.size() < count)
        return false;
    SortKeyValues reader(key, count);
    for (size_t i = 0; i < count; ++i) {
        SqlValue value;
        if (!reader.value(key[reader.m_valuesEnd + i], value))
            return false;
        row.push_back(std::move(value));
    }
    // Bytes left over between the last value and the storage classes mean the key does not match
    // its count.
    return reader.m_position == reader.m_valuesEnd;
}

bool SortKeyValues::value(char storageClass, SqlValue &value)
{
    if (m_position >= m_valuesEnd)
        return false;
    const char mark = m_key[m_position++];
    switch (mark) {
    case NullMark:
        return storageClass == SQLITE_NULL;
    // A zero is accepted only for an integer. For a real zero the key lost the sign, so this
    // returns false.
    case ZeroMark:
        value = SqlValue::fromInteger(0);
        return storageClass == SQLITE_INTEGER;
    case NegativeMark:
    case PositiveMark:
        return (storageClass == SQLITE_INTEGER || storageClass == SQLITE_FLOAT)
            && number(mark == NegativeMark, storageClass == SQLITE_FLOAT, value);
    case TextMark:
        return storageClass == SQLITE_TEXT && bytes(SqlValue::Type::Text, value);
    case BlobMark:
        return storageClass == SQLITE_BLOB && bytes(SqlValue::Type::Blob, value);
    default:
        return false;
    }
}

// The sign, the place of the highest bit and the bits after it, left-aligned (inverted
// for a negative number).
bool SortKeyValues::number(bool negative, bool real, SqlValue &value)
{
    // The encoding is 2 exponent bytes followed by 8 fraction bytes.
    if (m_position + 10 > m_valuesEnd)
        return false;
    std::uint64_t exponent = 0;
    std::uint64_t fraction = 0;
    for (int i = 0; i < 10; ++i) {
        auto byte = static_cast<unsigned char>(m_key[m_position++]);
        if (negative)
            byte = static_cast<unsigned char>(~byte);
        (i < 2 ? exponent : fraction) = (i < 2 ? exponent : fraction) << 8 | byte;
    }
    if (real) {
        if (exponent == infiniteExponent) {
            value = SqlValue::fromReal(negative ? -HUGE_VAL : HUGE_VAL);
            return fraction == 0;
        }
        // The highest bit and the 52 after it, which are all a double has.
        const int power = static_cast<int>(exponent) - exponentBias;
        // For example, 6.0 is stored with exponent 2 + bias and fraction 0x8000000000000000. Then
        // fraction >> 12 is 2^51, and (2^52 + 2^51) × 2^(2 - 52) = 6.
        const double magnitude = std::ldexp(static_cast<double>((std::uint64_t(1) << 52) | (fraction >> 12)), power - 52);
        value = SqlValue::fromReal(negative ? -magnitude : magnitude);
        // A double has only 52 bits after the highest one, so the low 12 bits must be zero.
        return (fraction & 0xFFF) == 0;
    }
    const int highest = static_cast<int>(exponent) - exponentBias;
    if (highest < 0 || highest > 63)
        return false;
    // For example, 5 is stored with highest bit 2 and fraction 1 << 62. Decoding gives 4 | (2^62
    // >> 62) = 4 | 1 = 5.
    const std::uint64_t magnitude = (std::uint64_t(1) << highest) | (highest == 0 ? 0 : fraction >> (64 - highest));
    value = SqlValue::fromInteger(static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude));
    return true;
}

// The bytes up to 0 0, a 0 written as 0 1.
bool SortKeyValues::bytes(SqlValue::Type type, SqlValue &value)
{
    std::string content;
    for (;;) {
        const char *start = m_key.data() + m_position;
        const auto *zero = static_cast<const char *>(std::memchr(start, 0, m_valuesEnd - m_position));
        // Every value's bytes end with 0 0 before the storage classes.
        if (!zero || zero + 1 >= m_key.data() + m_valuesEnd)
            return false;
        content.append(start, static_cast<size_t>(zero - start));
        // Skips both the zero byte and the byte after it. For example, the text a, zero, b is
        // stored as a 0 1 b 0 0 and comes back as its 3 bytes.
        m_position = static_cast<size_t>(zero - m_key.data()) + 2;
        if (zero[1] == '\0')
            break;
        if (zero[1] != '\1')
            return false;
        content += '\0';
    }
    value = SqlValue::fromBytes(type, std::move(content));
    return true;
}
