#pragma once

#include <cstddef>
#include <string>

// Text made fit for a workbook cell: valid UTF-8 (a broken byte sequence becomes U+FFFD),
// at most the cell limit of characters (longer text is cut and marked), and its length
// in characters for the column width.
class CellText
{
public:
    static constexpr size_t maxCharacters = 32767;

    explicit CellText(const std::string &raw, size_t limit = maxCharacters);

    const std::string &text() const { return m_text; }
    size_t length() const { return m_length; }

private:
    std::string m_text;
    size_t m_length = 0;
};
