#pragma once

#include <cstddef>
#include <cstdint>

// Unicode's full case folding as data: runs of characters that fold to one character by
// the same offset, and the characters that fold to two or three. casefoldtable.cpp is
// generated from Unicode's CaseFolding.txt by casefoldtable.py beside it, which says how.
struct CaseFoldTable {
    struct Run {
        char32_t first;
        char32_t last;
        int32_t offset; // the folded character is the character plus this
        uint8_t step;   // 1: every character from first to last, 2: every second one
    };
    struct Expansion {
        char32_t character;
        char32_t folded[3]; // 0 where it folds to fewer
    };

    static const char unicodeVersion[];
    static const Run runs[];     // ordered, not overlapping
    static const size_t runCount;
    static const Expansion expansions[]; // ordered by character
    static const size_t expansionCount;
};
