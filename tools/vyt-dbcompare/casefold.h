#pragma once

#include <string>

// Folds the case of letters for telling sheet names apart as Excel does, which holds names
// equal that differ only in case, for every letter. Without a Unicode library this covers
// the scripts a table name is likely to use: Basic Latin, Latin-1 Supplement, Latin
// Extended-A, Greek and Coptic (U+0370 to U+03FF), Cyrillic and Cyrillic Supplement (U+0400
// to U+052F), and the signs that fold into them (Kelvin, Angstrom, Ohm, capital sharp s).
// A letter is folded to the lower case of its upper case, so that also letters that only
// one of the two mappings joins (dotless i and I, final and plain sigma) fold alike. Other
// characters are kept as they are.
class CaseFold
{
public:
    // The UTF-8 text with every covered letter folded; bytes that are not UTF-8 unchanged.
    static std::string folded(const std::string &text);
    // One character folded.
    static char32_t folded(char32_t character);

private:
    static char32_t latin(char32_t character);
    static char32_t greek(char32_t character);
    static char32_t cyrillic(char32_t character);
    static char32_t pairs(char32_t character, char32_t first, char32_t last, bool upperIsEven);
};
