#include "sqltext.h"

#include <cstring>

SqlText::CharClass SqlText::classOf(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (std::strchr(" \t\n\r\f\v", c) && c != '\0')
        return CharClass::Space;
    if (c != '\0' && std::strchr("(),;", c))
        return CharClass::Separator;
    // Letters, digits, identifier characters and quotes: a blank between two of them keeps
    // the tokens apart (x 'a' is not the blob x'a').
    if (byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || (c != '\0' && std::strchr("_$'\"`[]", c)))
        return CharClass::Word;
    return CharClass::Operator;
}

size_t SqlText::quotedEnd(const std::string &text, size_t start)
{
    const char close = text[start] == '[' ? ']' : text[start];
    size_t position = start + 1;
    while (position < text.size()) {
        if (text[position] != close)
            ++position;
        else if (close != ']' && position + 1 < text.size() && text[position + 1] == close)
            position += 2; // a doubled quote stands for itself
        else
            return position + 1;
    }
    return text.size();
}

std::string SqlText::comparable(const std::string &definition)
{
    std::string result;
    result.reserve(definition.size());
    bool pendingSpace = false;
    for (size_t position = 0; position < definition.size();) {
        const char c = definition[position];
        const CharClass kind = classOf(c);
        if (kind == CharClass::Space) {
            pendingSpace = !result.empty();
            ++position;
            continue;
        }
        if (pendingSpace) {
            // Two words, or two operators (- -, < =), stay apart; anything else joins.
            const CharClass before = classOf(result.back());
            if (before == kind && kind != CharClass::Separator)
                result += ' ';
            pendingSpace = false;
        }
        const size_t end = std::strchr("'\"`[", c) ? quotedEnd(definition, position) : position + 1;
        result.append(definition, position, end - position);
        position = end;
    }
    return result;
}
