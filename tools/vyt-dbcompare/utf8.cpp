/*
 * Decodes and encodes UTF-8 by hand. decode reads one sequence, and isValid walks a string with it
 * until the end or the first broken sequence. append writes a code point's 1 to 4 bytes.
 */
#include "utf8.h"

size_t Utf8::decode(const std::string &text, size_t position, char32_t &codePoint)
{
    // The caller must keep position below text.size(), because this byte is read unchecked.
    const auto lead = static_cast<unsigned char>(text[position]);
    size_t length;
    char32_t minimum;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, 0x80 to 0xBF are
    // continuation bytes, and 0xF5 and above would pass U+10FFFF; every one of them falls to the
    // final else and gives 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (position + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[position + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms that the lead ranges let through: E0 80 80 decodes to 0,
    // which is below 0x800, so it is refused.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

bool Utf8::isValid(const std::string &text)
{
    char32_t codePoint;
    for (size_t position = 0; position < text.size();) {
        const size_t length = decode(text, position, codePoint);
        if (length == 0)
            return false;
        position += length;
    }
    return true;
}

// Expects a valid code point. For example, U+00E9 is below 0x800: 0xE9 >> 6 = 3 gives C3, and 0xE9
// & 0x3F = 0x29 gives A9.
void Utf8::append(std::string &text, char32_t c)
{
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}
