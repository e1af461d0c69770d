#include "sortkey.h"

#include "sha256.h"
#include "sortkeyformat.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using namespace SortKeyFormat;

// value's lowest bytes, the highest first, into out.
void putBigEndian(char *out, std::uint64_t value, int bytes, bool inverted)
{
    for (int i = 0; i < bytes; ++i) {
        const auto byte = static_cast<unsigned char>(value >> ((bytes - 1 - i) * 8));
        out[i] = static_cast<char>(inverted ? ~byte : byte);
    }
}

void appendBigEndian(std::string &key, std::uint64_t value, int bytes, bool inverted)
{
    char out[8];
    putBigEndian(out, value, bytes, inverted);
    key.append(out, static_cast<size_t>(bytes));
}

// A number other than zero as its sign, the place of its highest bit and the bits after
// that one, left-aligned: the same bytes for an integer and a real of the same amount, and
// a larger amount after a smaller one (a negative one before, its bytes inverted).
void appendNumber(std::string &key, bool negative, unsigned exponent, std::uint64_t fraction)
{
    char out[11];
    out[0] = negative ? NegativeMark : PositiveMark;
    putBigEndian(out + 1, exponent, 2, negative);
    putBigEndian(out + 3, fraction, 8, negative);
    key.append(out, sizeof out);
}

// The place of the highest bit set in a value other than zero.
int highestBit(std::uint64_t value)
{
#if defined(__GNUC__)
    return 63 - __builtin_clzll(value);
#else
    int highest = 0;
    for (int step = 32; step > 0; step /= 2) {
        if (value >> (highest + step))
            highest += step;
    }
    return highest;
#endif
}

void appendInteger(std::string &key, std::int64_t integer)
{
    if (integer == 0) {
        key += ZeroMark;
        return;
    }
    const std::uint64_t magnitude = integer < 0 ? 0 - static_cast<std::uint64_t>(integer) : static_cast<std::uint64_t>(integer);
    const int highest = highestBit(magnitude);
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

// A row's sort key as it is built: its bytes while they are few. Past prefixSize the key
// is cut: it keeps its first prefixSize bytes and is followed by a SHA-256 of the values
// themselves, so that a key takes the same room however long the values are. A full key is
// at most prefixSize bytes, a cut one prefixSize bytes and the digest: two keys are equal
// exactly when their values are (cut ones up to the digest).
class RowKey
{
public:
    void clear() { m_key.clear(); }
    // Whether the key is cut: what is added then is left out.
    bool cut() const { return m_key.size() > prefixSize; }
    void add(const char *data, size_t size)
    {
        if (!cut())
            m_key.append(data, std::min(size, prefixSize + 1 - m_key.size()));
    }
    void add(const std::string &bytes) { add(bytes.data(), bytes.size()); }
    void add(char byte) { add(&byte, 1); }
    std::string &bytes() { return m_key; }

private:
    std::string m_key;
};

// Text or blob bytes with each zero byte doubled as 0 1 and ended by 0 0, so that a shorter
// one sorts before a longer one that it begins.
void appendBytes(RowKey &key, char mark, const unsigned char *bytes, int size)
{
    key.add(mark);
    const char *data = reinterpret_cast<const char *>(bytes);
    const char *end = data + (size > 0 ? size : 0);
    while (data < end && !key.cut()) {
        const auto *zero = static_cast<const char *>(std::memchr(data, 0, static_cast<size_t>(end - data)));
        const char *stop = zero ? zero + 1 : end;
        key.add(data, static_cast<size_t>(stop - data));
        if (zero)
            key.add('\1');
        data = stop;
    }
    key.add('\0');
    key.add('\0');
}

void appendValue(RowKey &key, sqlite3_value *value)
{
    std::string number;
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        appendInteger(number, sqlite3_value_int64(value));
        key.add(number);
        break;
    case SQLITE_FLOAT:
        appendReal(number, sqlite3_value_double(value));
        key.add(number);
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
        key.add(NullMark);
        break;
    }
}

// The digest of a cut key: each value as its storage class, the length of its bytes and
// the bytes (a number as its 8 bytes), which no other values give. By amount, a number is
// a zero byte and its amount's encoding instead, the same for an integer and a real. False
// when the library could not compute it.
bool valuesDigest(int count, sqlite3_value **values, bool byAmount, Sha256::Digest &result)
{
    Sha256 digest;
    for (int i = 0; i < count; ++i) {
        const int type = sqlite3_value_type(values[i]);
        if (byAmount && (type == SQLITE_INTEGER || type == SQLITE_FLOAT)) {
            std::string number(1, '\0');
            if (type == SQLITE_INTEGER)
                appendInteger(number, sqlite3_value_int64(values[i]));
            else
                appendReal(number, sqlite3_value_double(values[i]));
            digest.add(number.data(), number.size());
            continue;
        }
        std::string head(1, static_cast<char>(type));
        const void *data = nullptr;
        std::uint64_t size = 0;
        std::int64_t integer = 0;
        double real = 0;
        if (type == SQLITE_INTEGER) {
            integer = sqlite3_value_int64(values[i]);
            data = &integer;
            size = sizeof integer;
        } else if (type == SQLITE_FLOAT) {
            // -0.0 and 0.0 are one value, as SQLite compares them.
            real = sqlite3_value_double(values[i]) + 0.0;
            data = &real;
            size = sizeof real;
        } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            data = type == SQLITE_TEXT ? static_cast<const void *>(sqlite3_value_text(values[i])) : sqlite3_value_blob(values[i]);
            size = static_cast<std::uint64_t>(sqlite3_value_bytes(values[i]));
        }
        appendBigEndian(head, size, 8, false);
        digest.add(head.data(), head.size());
        if (size > 0)
            digest.add(data, size);
    }
    result = digest.finish();
    return !digest.failed();
}

// The values in turn, then, with their classes, one byte per value for its storage class
// (SQLite's numbers for the classes put SQLITE_INTEGER before SQLITE_FLOAT).
void resultKey(sqlite3_context *context, int count, sqlite3_value **values, bool classes)
{
    thread_local RowKey key;
    key.clear();
    for (int i = 0; i < count && !key.cut(); ++i)
        appendValue(key, values[i]);
    for (int i = 0; classes && i < count && !key.cut(); ++i)
        key.add(static_cast<char>(sqlite3_value_type(values[i])));
    std::string &bytes = key.bytes();
    if (key.cut()) {
        bytes.resize(prefixSize);
        Sha256::Digest digest;
        if (!valuesDigest(count, values, !classes, digest)) {
            sqlite3_result_error_nomem(context);
            return;
        }
        bytes.append(reinterpret_cast<const char *>(digest.data()), digest.size());
    }
    sqlite3_result_blob64(context, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
}

void sortRow(sqlite3_context *context, int count, sqlite3_value **values)
{
    resultKey(context, count, values, true);
}

void sortKey(sqlite3_context *context, int count, sqlite3_value **values)
{
    resultKey(context, count, values, false);
}

} // namespace

bool SortKey::registerFunctions(sqlite3 *handle)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    return sqlite3_create_function_v2(handle, "vyt_sort_row", -1, flags, nullptr, sortRow, nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_create_function_v2(handle, "vyt_sort_key", -1, flags, nullptr, sortKey, nullptr, nullptr, nullptr) == SQLITE_OK;
}

size_t SortKey::columnsPerCall(sqlite3 *handle)
{
    return static_cast<size_t>(sqlite3_limit(handle, SQLITE_LIMIT_FUNCTION_ARG, -1));
}

std::vector<size_t> SortKey::termSizes(sqlite3 *handle, size_t columns)
{
    const size_t perCall = columnsPerCall(handle);
    std::vector<size_t> sizes;
    for (size_t first = 0; first < columns; first += perCall)
        sizes.push_back(std::min(perCall, columns - first));
    return sizes;
}

std::vector<std::string> SortKey::calls(sqlite3 *handle, const char *function, const std::vector<std::string> &columns,
                                        size_t begin, size_t end)
{
    // As many columns to a call as a function takes arguments.
    const size_t perCall = columnsPerCall(handle);
    std::vector<std::string> calls;
    for (size_t first = begin; first < end; first += perCall) {
        std::string call = std::string(function) + "(";
        for (size_t i = first; i < end && i < first + perCall; ++i)
            call += (i == first ? "" : ", ") + columns[i];
        calls.push_back(call + ")");
    }
    return calls;
}

std::vector<std::string> SortKey::terms(sqlite3 *handle, const std::vector<std::string> &columns, size_t begin, size_t end)
{
    return calls(handle, "vyt_sort_row", columns, begin, end);
}

std::vector<std::string> SortKey::keyTerms(sqlite3 *handle, const std::vector<std::string> &columns)
{
    return calls(handle, "vyt_sort_key", columns, 0, columns.size());
}
