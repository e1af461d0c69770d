#include "sortkey.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>

namespace {

// The first byte of each value's encoding: its place among the others.
enum Mark : char { NullMark = 0, NegativeMark = 1, ZeroMark = 2, PositiveMark = 3, TextMark = 4, BlobMark = 5 };

// Where the exponents of every double and every 64-bit integer fall in two bytes, and the
// one above them all for infinity.
constexpr int exponentBias = 2048;
constexpr unsigned infiniteExponent = 0xFFFF;

void appendBigEndian(std::string &key, std::uint64_t value, int bytes, bool inverted)
{
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        const auto byte = static_cast<unsigned char>(value >> shift);
        key += static_cast<char>(inverted ? ~byte : byte);
    }
}

// A number other than zero as its sign, the place of its highest bit and the bits after
// that one, left-aligned: the same bytes for an integer and a real of the same amount, and
// a larger amount after a smaller one (a negative one before, its bytes inverted).
void appendNumber(std::string &key, bool negative, unsigned exponent, std::uint64_t fraction)
{
    key += negative ? NegativeMark : PositiveMark;
    appendBigEndian(key, exponent, 2, negative);
    appendBigEndian(key, fraction, 8, negative);
}

void appendInteger(std::string &key, std::int64_t integer)
{
    if (integer == 0) {
        key += ZeroMark;
        return;
    }
    const std::uint64_t magnitude = integer < 0 ? 0 - static_cast<std::uint64_t>(integer) : static_cast<std::uint64_t>(integer);
    int highest = 63;
    while ((magnitude >> highest) == 0)
        --highest;
    const std::uint64_t rest = magnitude - (std::uint64_t(1) << highest);
    appendNumber(key, integer < 0, static_cast<unsigned>(highest + exponentBias),
                 highest == 0 ? 0 : rest << (64 - highest));
}

void appendReal(std::string &key, double real)
{
    if (real == 0 || std::isnan(real)) { // SQLite keeps no NaN; -0.0 is 0.0
        key += ZeroMark;
        return;
    }
    if (std::isinf(real)) {
        appendNumber(key, real < 0, infiniteExponent, 0);
        return;
    }
    int exponent = 0;
    const double mantissa = std::frexp(std::fabs(real), &exponent); // in [0.5, 1)
    // The bits after the highest one, at most 52, scaled to 64 bits without rounding.
    const auto fraction = static_cast<std::uint64_t>(std::ldexp(mantissa * 2 - 1, 64));
    appendNumber(key, real < 0, static_cast<unsigned>(exponent - 1 + exponentBias), fraction);
}

// Text or blob bytes with each zero byte doubled as 0 1 and ended by 0 0, so that a shorter
// one sorts before a longer one that it begins.
void appendBytes(std::string &key, char mark, const unsigned char *bytes, int size)
{
    key += mark;
    for (int i = 0; i < size; ++i) {
        key += static_cast<char>(bytes[i]);
        if (bytes[i] == 0)
            key += '\1';
    }
    key += '\0';
    key += '\0';
}

void appendValue(std::string &key, sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        appendInteger(key, sqlite3_value_int64(value));
        break;
    case SQLITE_FLOAT:
        appendReal(key, sqlite3_value_double(value));
        break;
    case SQLITE_TEXT: {
        // As UTF-8 whatever the database's encoding: text is compared by its UTF-8 bytes.
        const unsigned char *text = sqlite3_value_text(value);
        appendBytes(key, TextMark, text, sqlite3_value_bytes(value));
        break;
    }
    case SQLITE_BLOB:
        appendBytes(key, BlobMark, static_cast<const unsigned char *>(sqlite3_value_blob(value)),
                    sqlite3_value_bytes(value));
        break;
    default:
        key += NullMark;
        break;
    }
}

void sortValues(sqlite3_context *context, int count, sqlite3_value **values)
{
    thread_local std::string key;
    key.clear();
    for (int i = 0; i < count; ++i)
        appendValue(key, values[i]);
    sqlite3_result_blob64(context, key.data(), key.size(), SQLITE_TRANSIENT);
}

void sortClasses(sqlite3_context *context, int count, sqlite3_value **values)
{
    thread_local std::string key;
    key.clear();
    // SQLite's numbers for the classes put SQLITE_INTEGER before SQLITE_FLOAT.
    for (int i = 0; i < count; ++i)
        key += static_cast<char>(sqlite3_value_type(values[i]));
    sqlite3_result_blob64(context, key.data(), key.size(), SQLITE_TRANSIENT);
}

std::string calls(const char *function, const std::vector<std::string> &columns, size_t begin, size_t end, size_t perCall)
{
    std::string text;
    for (size_t first = begin; first < end; first += perCall) {
        text += (text.empty() ? "" : ", ") + std::string(function) + "(";
        for (size_t i = first; i < end && i < first + perCall; ++i)
            text += (i == first ? "" : ", ") + columns[i];
        text += ")";
    }
    return text;
}

} // namespace

bool SortKey::registerFunctions(sqlite3 *handle)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    return sqlite3_create_function_v2(handle, "vyt_sort_values", -1, flags, nullptr, sortValues, nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_create_function_v2(handle, "vyt_sort_classes", -1, flags, nullptr, sortClasses, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string SortKey::terms(sqlite3 *handle, const std::vector<std::string> &columns, size_t begin, size_t end)
{
    if (begin >= end)
        return {};
    // As many columns to a call as a function takes arguments.
    const auto perCall = static_cast<size_t>(sqlite3_limit(handle, SQLITE_LIMIT_FUNCTION_ARG, -1));
    return calls("vyt_sort_values", columns, begin, end, perCall) + ", " + calls("vyt_sort_classes", columns, begin, end, perCall);
}
