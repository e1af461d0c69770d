#pragma once

#include <string>

// Folds the case of letters for telling sheet names apart as Excel does, which holds names
// equal that differ only in case, for every letter: Unicode's full case folding over all
// of Unicode (CaseFolding.txt, statuses C and F; CaseFoldTable names the version). So the
// sharp s folds as "ss" does, capital I with dot above as i with a combining dot, and the
// Cherokee small letters as their capitals. The Turkic mappings (status T) are left out:
// dotless i stays apart from i. Characters without a folding are kept as they are.
class CaseFold
{
public:
    // The UTF-8 text with every character folded; bytes that are not UTF-8 unchanged.
    static std::string folded(const std::string &text);
    // One character folded: one to three characters.
    static std::u32string folded(char32_t character);

private:
    static bool expanded(char32_t character, std::u32string &folded);
    static char32_t simple(char32_t character);
};
