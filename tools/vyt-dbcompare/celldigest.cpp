/*
 * Hashes a text by a CRC-32 of its bytes, fed piece by piece, combined with its mixed length, a
 * number by its raw bits, and a cell by mixing its place, kind and value in turn.
 */
#include "celldigest.h"

#include <zlib.h>

#include <climits>
#include <cstring>

namespace {

// A 64-bit mix whose every output bit depends on every input bit.
std::uint64_t mix(std::uint64_t value)
{
    value ^= value >> 30;
    value *= 0xbf58476d1ce4e5b9ULL;
    value ^= value >> 27;
    value *= 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

} // namespace

void CellDigest::TextHash::add(const char *data, size_t size)
{
    m_size += size;
    // zlib takes its lengths as unsigned int.
    while (size > 0) {
        // Each call continues from m_crc, so splitting into pieces of at most UINT_MAX bytes gives
        // the same CRC as one call.
        const size_t piece = size < UINT_MAX ? size : UINT_MAX;
        m_crc = static_cast<std::uint32_t>(crc32(m_crc, reinterpret_cast<const Bytef *>(data), static_cast<uInt>(piece)));
        data += piece;
        size -= piece;
    }
}

std::uint64_t CellDigest::TextHash::value() const
{
    // The CRC fills only the low 32 bits; the mixed length reaches all 64.
    return mix(m_size) ^ m_crc;
}

std::uint64_t CellDigest::textValue(const char *data, size_t size)
{
    TextHash hash;
    hash.add(data, size);
    return hash.value();
}

std::uint64_t CellDigest::numberValue(double number)
{
    std::uint64_t bits = 0;
    // The bits are copied, not converted, so +0.0 and -0.0 give different values.
    std::memcpy(&bits, &number, sizeof bits);
    return bits;
}

std::uint64_t CellDigest::cellHash(std::uint32_t row, std::uint32_t column, Kind kind, std::uint64_t value)
{
    // The row sits above bit 24 and the column below it: row 1, column 5 gives 0x1000005.
    const std::uint64_t place = (static_cast<std::uint64_t>(row) << 24) | column;
    return mix(mix(mix(place) ^ static_cast<std::uint64_t>(kind)) ^ value);
}
