#pragma once

#include <cstddef>

// The encoding of the blobs that SortKey makes and SortKeyValues reads back.
namespace SortKeyFormat {

// The first byte of each value's encoding: its place among the others.
enum Mark : char { NullMark = 0, NegativeMark = 1, ZeroMark = 2, PositiveMark = 3, TextMark = 4, BlobMark = 5 };

// Where the exponents of every double and every 64-bit integer fall in two bytes, and the
// one above them all for infinity.
constexpr int exponentBias = 2048;
constexpr unsigned infiniteExponent = 0xFFFF;

// The longest key kept whole; a longer one is cut to this and followed by a digest.
constexpr size_t prefixSize = 1024;

} // namespace SortKeyFormat
