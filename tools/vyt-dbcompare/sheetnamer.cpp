/*
 * Makes each wanted name into a worksheet name. Reserved characters become "_", CellText escapes
 * the rest, and the result is cut to 31 UTF-16 units. A clash with an earlier name or with
 * "history" adds a number. Names are compared case-folded, so "Parts" clashes with "parts".
 */
#include "sheetnamer.h"

#include "casefold.h"
#include "celltext.h"

#include <cstring>

void SheetNamer::replaceReserved(std::string &name)
{
    for (char &c : name) {
        // The cast keeps UTF-8 bytes of 0x80 and above from counting as control characters; the
        // test below 0x20 also catches a null byte, which strchr would match as the string's end.
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("[]:*?/\\'#", c))
            c = '_';
    }
}

std::string SheetNamer::cleaned(const std::string &wanted)
{
    // Replaced before the escaping, so that no replacement makes an escape of its own, and
    // after it for the marks of a name shown in hex.
    std::string name = wanted;
    replaceReserved(name);
    name = CellText(name).text();
    replaceReserved(name);
    return name.empty() ? std::string("table") : name;
}

std::string SheetNamer::truncated(const std::string &name, size_t units)
{
    size_t count = 0;
    for (size_t position = 0; position < name.size();) {
        size_t pieceUnits;
        const size_t bytes = CellText::pieceAt(name, position, pieceUnits);
        // Names are cut only between whole pieces, so a character of two UTF-16 units is never
        // split.
        if (count + pieceUnits > units)
            return name.substr(0, position);
        count += pieceUnits;
        position += bytes;
    }
    return name;
}

bool SheetNamer::isTaken(const std::string &name) const
{
    const std::string folded = CaseFold::folded(name);
    return folded == "history" || m_taken.count(folded) > 0;
}

std::string SheetNamer::take(const std::string &wanted)
{
    const std::string base = cleaned(wanted);
    std::string name = truncated(base, maxUnits);
    for (int number = 2; isTaken(name); ++number) {
        const std::string suffix = " (" + std::to_string(number) + ")";
        // The suffix takes its room from the base: " (2)" leaves 27 units, so the numbered name
        // still fits in 31.
        name = truncated(base, maxUnits - suffix.size()) + suffix;
    }
    m_taken.insert(CaseFold::folded(name));
    return name;
}
