#pragma once

#include <cstddef>
#include <string>

// Reads and writes the UTF-8 form of characters.
class Utf8
{
public:
    // Length of the well-formed UTF-8 sequence at position, with its code point, or 0 when
    // the sequence is broken (cut off, overlong, a surrogate or beyond U+10FFFF).
    static size_t decode(const std::string &text, size_t position, char32_t &codePoint);
    // Whether the whole text is well-formed UTF-8.
    static bool isValid(const std::string &text);
    // Appends the character's UTF-8 sequence.
    static void append(std::string &text, char32_t codePoint);
};
