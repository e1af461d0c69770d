#include "celltext.h"

namespace {

const char replacementCharacter[] = "\xEF\xBF\xBD";
const char cutMark[] = " [...]";

// Length of the well-formed UTF-8 sequence at position, or 0 when it is broken.
size_t sequenceLength(const std::string &text, size_t position)
{
    const auto lead = static_cast<unsigned char>(text[position]);
    size_t length;
    unsigned minimum;
    unsigned codePoint;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (position + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[position + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

CellText::CellText(const std::string &raw, size_t limit)
{
    const size_t markLength = sizeof cutMark - 1;
    const size_t keptLength = limit > markLength ? limit - markLength : 0;
    size_t cutOffset = 0;
    m_text.reserve(raw.size());
    for (size_t position = 0; position < raw.size();) {
        if (m_length == keptLength)
            cutOffset = m_text.size();
        const size_t length = sequenceLength(raw, position);
        if (length == 0) {
            m_text += replacementCharacter;
            ++position;
        } else {
            m_text.append(raw, position, length);
            position += length;
        }
        ++m_length;
    }
    if (m_length > limit) {
        m_text.resize(cutOffset);
        m_text += cutMark;
        m_length = keptLength + markLength;
    }
}
