#include "celltext.h"

#include "utf8.h"

#include <algorithm>
#include <cstdio>

namespace {

const char invalidMark[] = "[invalid UTF-8] x'";
const char hexDigits[] = "0123456789ABCDEF";

// Characters that XML 1.0 does not allow, and carriage return, which XML readers turn into
// a line feed.
bool needsEscape(unsigned codePoint)
{
    return (codePoint < 0x20 && codePoint != '\t' && codePoint != '\n') || codePoint == 0xFFFE || codePoint == 0xFFFF;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Whether the text holds at position what a spreadsheet would read as an escape: _xHHHH_.
bool isEscapeAt(const std::string &text, size_t position)
{
    if (position + 7 > text.size() || text[position] != '_' || text[position + 1] != 'x' || text[position + 6] != '_')
        return false;
    for (size_t i = 2; i < 6; ++i) {
        if (!isHexDigit(text[position + i]))
            return false;
    }
    return true;
}

// UTF-16 units of a character by the length of its UTF-8 sequence.
size_t unitsOf(size_t sequenceBytes)
{
    return sequenceBytes == 4 ? 2 : 1;
}

} // namespace

const char CellText::defaultCutMark[] = " [...]";

CellText::CellText(const std::string &raw, size_t limit, const std::string &cutMark, const std::string &suffix)
    : m_limit(limit > suffix.size() ? limit - suffix.size() : 0) // the marks and suffixes are ASCII
    , m_kept(m_limit > cutMark.size() ? m_limit - cutMark.size() : 0)
{
    m_text.reserve(std::min(raw.size(), limit));
    if (Utf8::isValid(raw))
        escape(raw);
    else
        hex(raw);
    if (m_written > m_limit)
        cut(cutMark);
    m_text += suffix;
    m_length += suffix.size();
}

size_t CellText::pieceAt(const std::string &text, size_t position, size_t &units)
{
    if (isEscapeAt(text, position)) {
        units = 7;
        return 7;
    }
    char32_t codePoint;
    const size_t length = std::max<size_t>(1, Utf8::decode(text, position, codePoint));
    units = unitsOf(length);
    return length;
}

void CellText::escape(const std::string &raw)
{
    char32_t codePoint;
    for (size_t position = 0; position < raw.size();) {
        const size_t length = Utf8::decode(raw, position, codePoint);
        if (needsEscape(codePoint) || isEscapeAt(raw, position)) {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "_x%04X_", static_cast<unsigned>(codePoint));
            append(escaped, 7, 7);
        } else {
            append(raw.data() + position, length, unitsOf(length));
        }
        position += length;
    }
}

void CellText::hex(const std::string &raw)
{
    for (const char *mark = invalidMark; *mark; ++mark)
        append(mark, 1, 1);
    for (const char byte : raw) {
        const auto value = static_cast<unsigned char>(byte);
        append(&hexDigits[value >> 4], 1, 1);
        append(&hexDigits[value & 0x0f], 1, 1);
    }
    append("'", 1, 1);
}

// Appends one shown character, written as the given bytes that count as the given units.
void CellText::append(const char *characters, size_t bytes, size_t units)
{
    // Past the limit the text is cut anyway: what follows is not kept, so that a long value
    // takes no more room than a cell.
    if (m_written > m_limit)
        return;
    if (m_cutOffset == std::string::npos && m_written + units > m_kept) {
        m_cutOffset = m_text.size();
        m_lengthAtCut = m_length;
    }
    m_text.append(characters, bytes);
    m_written += units;
    ++m_length;
}

void CellText::cut(const std::string &cutMark)
{
    m_text.resize(m_cutOffset);
    m_text += cutMark;
    m_length = m_lengthAtCut + cutMark.size();
    m_cut = true;
}
