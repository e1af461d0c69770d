/*
 * Implements a variadic SQL function that packs its arguments into one blob, and the reader that
 * turns such a blob back into SqlValues. Each value is one byte holding its SQLite storage class,
 * followed by its content: eight raw bytes for an integer or real, a two-byte big-endian length
 * and then the bytes for text or a blob, and nothing for NULL. When the packed values would pass
 * SortKeyFormat::prefixSize, the function returns NULL instead. terms builds the calls that go
 * into a query, and read checks that a blob holds exactly the number of values expected.
 */
#include "rowvalues.h"

#include "sortkey.h"
#include "sortkeyformat.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>

namespace {

// A text or blob's length, in two bytes: the whole blob takes at most 1 KB.
constexpr size_t lengthSize = 2;

template<typename T>
void appendRaw(std::string &blob, const T &value)
{
    // Copies the object's bytes as they lie in memory, so numbers are kept in the host's byte
    // order.
    blob.append(reinterpret_cast<const char *>(&value), sizeof value);
}

// Appends one value; false when the blob would take more than its limit.
bool appendValue(std::string &blob, sqlite3_value *value)
{
    const int type = sqlite3_value_type(value);
    // The storage class codes (SQLITE_INTEGER through SQLITE_NULL, 1 to 5) each fit in one byte,
    // which readValue reads back.
    blob += static_cast<char>(type);
    if (type == SQLITE_INTEGER) {
        appendRaw(blob, static_cast<std::int64_t>(sqlite3_value_int64(value)));
    } else if (type == SQLITE_FLOAT) {
        appendRaw(blob, sqlite3_value_double(value));
    } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
        // As UTF-8 whatever the database's encoding, as the program reads all text.
        const void *data = type == SQLITE_TEXT ? static_cast<const void *>(sqlite3_value_text(value)) : sqlite3_value_blob(value);
        // sqlite3_value_bytes is called after sqlite3_value_text, so for text it counts the bytes
        // of the UTF-8 form.
        const auto size = static_cast<size_t>(sqlite3_value_bytes(value));
        // The limit is checked before anything is copied: with 10 bytes already in the blob, a
        // 20-byte text needs 10 + 2 + 20 = 32 bytes.
        if (blob.size() + lengthSize + size > SortKeyFormat::prefixSize)
            return false;
        // High byte first: a size of 300 is written as 1 and then 44.
        blob += static_cast<char>(size >> 8);
        blob += static_cast<char>(size & 0xff);
        if (size > 0)
            blob.append(static_cast<const char *>(data), size);
    }
    // This also catches numbers, whose type byte and 8 bytes can push the blob past the limit.
    return blob.size() <= SortKeyFormat::prefixSize;
}

void rowValues(sqlite3_context *context, int count, sqlite3_value **values)
{
    // The buffer is reused across calls and keeps its capacity; SQLITE_TRANSIENT makes SQLite copy
    // the result before the next call clears it.
    thread_local std::string blob;
    blob.clear();
    for (int i = 0; i < count; ++i) {
        if (!appendValue(blob, values[i])) {
            // A NULL result tells the reader that this row must be fetched from its table again.
            sqlite3_result_null(context);
            return;
        }
    }
    sqlite3_result_blob64(context, blob.data(), blob.size(), SQLITE_TRANSIENT);
}

template<typename T>
bool readRaw(const std::string &blob, size_t &position, T &value)
{
    if (position + sizeof value > blob.size())
        return false;
    std::memcpy(&value, blob.data() + position, sizeof value);
    position += sizeof value;
    return true;
}

bool readValue(const std::string &blob, size_t &position, SqlValue &value)
{
    // Past the end of the blob, type 0 matches no storage class, so the read fails.
    const int type = position < blob.size() ? static_cast<unsigned char>(blob[position++]) : 0;
    std::int64_t integer = 0;
    double real = 0;
    switch (type) {
    case SQLITE_NULL:
        value = SqlValue();
        return true;
    case SQLITE_INTEGER:
        if (!readRaw(blob, position, integer))
            return false;
        value = SqlValue::fromInteger(integer);
        return true;
    case SQLITE_FLOAT:
        if (!readRaw(blob, position, real))
            return false;
        value = SqlValue::fromReal(real);
        return true;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        if (position + lengthSize > blob.size())
            return false;
        // Rebuilds the big-endian length: bytes 1 and 44 give 300.
        const size_t size = static_cast<size_t>(static_cast<unsigned char>(blob[position])) << 8
            | static_cast<unsigned char>(blob[position + 1]);
        position += lengthSize;
        if (position + size > blob.size())
            return false;
        value = SqlValue::fromBytes(type == SQLITE_TEXT ? SqlValue::Type::Text : SqlValue::Type::Blob,
                                    blob.substr(position, size));
        position += size;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

bool RowValues::registerFunction(sqlite3 *handle)
{
    // Registered with -1 arguments, so the function takes any number of columns;
    // SQLITE_DETERMINISTIC declares that equal arguments give equal results.
    return sqlite3_create_function_v2(handle, "vyt_row_values", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      rowValues, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::vector<std::string> RowValues::terms(sqlite3 *handle, const std::vector<std::string> &columns)
{
    return SortKey::calls(handle, "vyt_row_values", columns, 0, columns.size());
}

bool RowValues::read(const SqlValue &term, size_t count, SqlRow &row)
{
    // A NULL term, left where the values passed the limit, is not a blob and gives false, so the
    // caller must read the row again.
    if (term.type() != SqlValue::Type::Blob)
        return false;
    const std::string &blob = term.bytes();
    size_t position = 0;
    for (size_t i = 0; i < count; ++i) {
        // Values decoded before a failure stay appended to row.
        row.emplace_back();
        if (!readValue(blob, position, row.back()))
            return false;
    }
    // Bytes left over mean the blob held more than count values, which also counts as a failure.
    return position == blob.size();
}
