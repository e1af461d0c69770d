#include "sheetnamer.h"

#include "celltext.h"
#include "tableschema.h"

#include <cstring>

std::string SheetNamer::cleaned(const std::string &wanted)
{
    std::string name = CellText(wanted).text();
    for (char &c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("[]:*?/\\'", c))
            c = '_';
    }
    return name.empty() ? std::string("table") : name;
}

std::string SheetNamer::truncated(const std::string &name, size_t characters)
{
    size_t count = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        // Count lead bytes only, so that a character is never cut in two.
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80 && count++ == characters)
            return name.substr(0, i);
    }
    return name;
}

bool SheetNamer::isTaken(const std::string &name) const
{
    const std::string folded = foldedName(name);
    return folded == "history" || m_taken.count(folded) > 0;
}

std::string SheetNamer::take(const std::string &wanted)
{
    const std::string base = cleaned(wanted);
    std::string name = truncated(base, maxLength);
    for (int number = 2; isTaken(name); ++number) {
        const std::string suffix = " (" + std::to_string(number) + ")";
        name = truncated(base, maxLength - suffix.size()) + suffix;
    }
    m_taken.insert(foldedName(name));
    return name;
}
