/*
 * Folds UTF-8 text one decoded character at a time and encodes the folded characters back to
 * UTF-8. Each character is looked up first among the expansions, which fold to two or three
 * characters, and only if it is not found there among the runs, which move it by a fixed offset.
 * Both lookups are binary searches, so they depend on the table's arrays being ordered by
 * character.
 */
#include "casefold.h"

#include "casefoldtable.h"
#include "utf8.h"

#include <algorithm>

std::string CaseFold::folded(const std::string &text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t position = 0; position < text.size();) {
        char32_t c = 0;
        const size_t length = Utf8::decode(text, position, c);
        // A byte that starts no valid sequence (decode gives 0) is copied as it is and the scan
        // moves on by one byte, so invalid UTF-8 passes through unchanged and the loop always
        // advances.
        if (length == 0) {
            result += text[position++];
            continue;
        }
        for (const char32_t folded : folded(c))
            Utf8::append(result, folded);
        position += length;
    }
    return result;
}

std::u32string CaseFold::folded(char32_t c)
{
    std::u32string result;
    // The one-character fold applies only when no expansion exists for the character.
    if (!expanded(c, result))
        result = std::u32string(1, simple(c));
    return result;
}

bool CaseFold::expanded(char32_t c, std::u32string &folded)
{
    const CaseFoldTable::Expansion *end = CaseFoldTable::expansions + CaseFoldTable::expansionCount;
    // lower_bound gives the first entry whose character is not below c, which holds c only if its
    // character equals c.
    const CaseFoldTable::Expansion *found = std::lower_bound(
        CaseFoldTable::expansions, end, c, [](const CaseFoldTable::Expansion &entry, char32_t wanted) { return entry.character < wanted; });
    if (found == end || found->character != c)
        return false;
    // Zeros pad folds shorter than three, so a two-character fold adds only two.
    for (const char32_t part : found->folded) {
        if (part != 0)
            folded += part;
    }
    return true;
}

char32_t CaseFold::simple(char32_t c)
{
    // The last run that starts at or before the character.
    const CaseFoldTable::Run *end = CaseFoldTable::runs + CaseFoldTable::runCount;
    const CaseFoldTable::Run *after = std::upper_bound(
        CaseFoldTable::runs, end, c, [](char32_t wanted, const CaseFoldTable::Run &run) { return wanted < run.first; });
    // No run starts at or before c: it lies below every run and stays as it is.
    if (after == CaseFoldTable::runs)
        return c;
    const CaseFoldTable::Run &run = *(after - 1);
    // With step 2 only every second character from first folds: c = first + 3 gives 3 % 2 = 1, so
    // c is kept.
    if (c > run.last || (c - run.first) % run.step != 0)
        return c;
    // The offset may be negative, so the addition is done in signed 32 bits.
    return static_cast<char32_t>(static_cast<int32_t>(c) + run.offset);
}
