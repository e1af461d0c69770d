#pragma once

#include <set>
#include <string>

// Gives each table a worksheet name that Excel accepts: at most 31 UTF-16 units, none of
// []:*?/\ or control characters, no apostrophe, not "History", and unique without regard
// to case (a clash gets " (2)", " (3)", ...), every letter folded as CaseFold does. No "#"
// either: libxlsxwriter ends the place of a link within the workbook at the first "#", so
// that a link to a sheet of such a name would reach none.
class SheetNamer
{
public:
    static constexpr size_t maxUnits = 31;

    // Takes the name and gives it back made valid and unique.
    std::string take(const std::string &wanted);

private:
    static std::string cleaned(const std::string &wanted);
    static void replaceReserved(std::string &name);
    static std::string truncated(const std::string &name, size_t units);
    bool isTaken(const std::string &name) const;

    std::set<std::string> m_taken;
};
