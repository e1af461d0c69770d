#include "casefold.h"

#include "utf8.h"

std::string CaseFold::folded(const std::string &text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t position = 0; position < text.size();) {
        char32_t c = 0;
        const size_t length = Utf8::decode(text, position, c);
        if (length == 0) {
            result += text[position++];
            continue;
        }
        Utf8::append(result, folded(c));
        position += length;
    }
    return result;
}

// Upper and lower case side by side: upper on the even code points when upperIsEven.
char32_t CaseFold::pairs(char32_t c, char32_t first, char32_t last, bool upperIsEven)
{
    if (c < first || c > last)
        return c;
    const bool even = c % 2 == 0;
    return even == upperIsEven ? c + 1 : c;
}

char32_t CaseFold::folded(char32_t c)
{
    if (c < 0x0180)
        return latin(c);
    if (c >= 0x0370 && c <= 0x03FF)
        return greek(c);
    if (c >= 0x0400 && c <= 0x052F)
        return cyrillic(c);
    switch (c) {
    case 0x1E9E: // capital sharp s
        return 0x00DF;
    case 0x2126: // Ohm sign
        return 0x03C9;
    case 0x212A: // Kelvin sign
        return U'k';
    case 0x212B: // Angstrom sign
        return 0x00E5;
    default:
        return c;
    }
}

char32_t CaseFold::latin(char32_t c)
{
    if ((c >= U'A' && c <= U'Z') || (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7))
        return c + 0x20;
    switch (c) {
    case 0x00B5: // micro sign: its upper case is the Greek capital mu
        return 0x03BC;
    case 0x0130: // capital I with dot above: no simple case of its own
        return c;
    case 0x0131: // dotless i: its upper case is I
        return U'i';
    case 0x0178: // capital Y with diaeresis
        return 0x00FF;
    case 0x017F: // long s
        return U's';
    default:
        break;
    }
    if (c >= 0x0100 && c <= 0x0137)
        return pairs(c, 0x0100, 0x0137, true);
    if (c >= 0x0139 && c <= 0x0148)
        return pairs(c, 0x0139, 0x0148, false);
    if (c >= 0x014A && c <= 0x0177)
        return pairs(c, 0x014A, 0x0177, true);
    if (c >= 0x0179 && c <= 0x017E)
        return pairs(c, 0x0179, 0x017E, false);
    return c;
}

char32_t CaseFold::greek(char32_t c)
{
    if ((c >= 0x0391 && c <= 0x03A1) || (c >= 0x03A3 && c <= 0x03AB))
        return c + 0x20;
    if (c >= 0x0388 && c <= 0x038A)
        return c + 0x25;
    if (c >= 0x03FD && c <= 0x03FF)
        return c - 0x82;
    switch (c) {
    case 0x037F:
        return 0x03F3;
    case 0x0386:
        return 0x03AC;
    case 0x038C:
        return 0x03CC;
    case 0x038E:
    case 0x038F:
        return c + 0x3F;
    case 0x03C2: // final sigma
        return 0x03C3;
    case 0x03CF:
        return 0x03D7;
    // Symbol forms whose upper case is a plain capital letter.
    case 0x03D0:
        return 0x03B2;
    case 0x03D1:
    case 0x03F4:
        return 0x03B8;
    case 0x03D5:
        return 0x03C6;
    case 0x03D6:
        return 0x03C0;
    case 0x03F0:
        return 0x03BA;
    case 0x03F1:
        return 0x03C1;
    case 0x03F5:
        return 0x03B5;
    case 0x03F9:
        return 0x03F2;
    default:
        break;
    }
    c = pairs(c, 0x0370, 0x0373, true);
    c = pairs(c, 0x0376, 0x0377, true);
    c = pairs(c, 0x03D8, 0x03EF, true);
    c = pairs(c, 0x03F7, 0x03F8, false);
    return pairs(c, 0x03FA, 0x03FB, true);
}

char32_t CaseFold::cyrillic(char32_t c)
{
    if (c <= 0x040F)
        return c + 0x50;
    if (c <= 0x042F)
        return c + 0x20;
    if (c == 0x04C0)
        return 0x04CF;
    c = pairs(c, 0x0460, 0x0481, true);
    c = pairs(c, 0x048A, 0x04BF, true);
    c = pairs(c, 0x04C1, 0x04CE, false);
    return pairs(c, 0x04D0, 0x052F, true);
}
