#include "sqltokenizer.h"

#include <sqlite3.h>

#include <cstring>

namespace {

// SQLite 3.46 added digit separators: from then on a hex number takes "_" between its
// digits, and letters, digits and "_" right after it belong to it as they do after a
// decimal number. Before, a hex number ends at its last hex digit.
bool hexNumbersJoinWords()
{
    static const bool join = sqlite3_libversion_number() >= 3046000;
    return join;
}

} // namespace

SqlTokenizer::SqlTokenizer(const std::string &text)
    : m_text(text)
{
}

bool SqlTokenizer::startsSpace(char c)
{
    // Only these: a vertical tab starts no white space for SQLite, it is an illegal token.
    return c != '\0' && std::strchr(" \t\n\r\f", c) != nullptr;
}

bool SqlTokenizer::isSpace(char c)
{
    // Once white space has started, SQLite takes a vertical tab in it as white space too.
    return startsSpace(c) || c == '\v';
}

bool SqlTokenizer::isWordCharacter(char c)
{
    return static_cast<unsigned char>(c) >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c)
        || c == '_' || c == '$';
}

bool SqlTokenizer::isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool SqlTokenizer::isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char SqlTokenizer::at(size_t position) const
{
    return position < m_text.size() ? m_text[position] : '\0';
}

size_t SqlTokenizer::runEnd(size_t start, bool (*belongs)(char)) const
{
    size_t position = start;
    while (position < m_text.size() && belongs(m_text[position]))
        ++position;
    return position;
}

size_t SqlTokenizer::quotedEnd(size_t start) const
{
    const char close = m_text[start] == '[' ? ']' : m_text[start];
    size_t position = start + 1;
    while (position < m_text.size()) {
        if (m_text[position] != close)
            ++position;
        else if (close != ']' && position + 1 < m_text.size() && m_text[position + 1] == close)
            position += 2; // a doubled quote stands for itself
        else
            return position + 1;
    }
    return m_text.size();
}

size_t SqlTokenizer::blockCommentEnd(size_t start) const
{
    const size_t close = m_text.find("*/", start + 2);
    return close == std::string::npos ? m_text.size() : close + 2;
}

size_t SqlTokenizer::lineCommentEnd(size_t start) const
{
    // The line end is not part of the comment: it is white space that ends it.
    const size_t lineEnd = m_text.find('\n', start + 2);
    return lineEnd == std::string::npos ? m_text.size() : lineEnd;
}

// Digits, with "_" between them as a digit separator (a text that SQLite before 3.46 takes
// for an illegal token, which no stored definition holds).
size_t SqlTokenizer::digitsEnd(size_t start, bool (*isDigitOf)(char)) const
{
    size_t position = start;
    while (position < m_text.size() && (isDigitOf(m_text[position]) || m_text[position] == '_'))
        ++position;
    return position;
}

bool SqlTokenizer::startsNumber(size_t start) const
{
    return isDigit(at(start)) || (at(start) == '.' && isDigit(at(start + 1)));
}

size_t SqlTokenizer::numberEnd(size_t start) const
{
    size_t position;
    if (at(start) == '0' && (at(start + 1) == 'x' || at(start + 1) == 'X') && isHexDigit(at(start + 2))) {
        if (!hexNumbersJoinWords())
            return runEnd(start + 2, isHexDigit);
        position = digitsEnd(start + 2, isHexDigit);
    } else {
        position = digitsEnd(start, isDigit);
        if (at(position) == '.')
            position = digitsEnd(position + 1, isDigit);
        const char sign = at(position + 1);
        if ((at(position) == 'e' || at(position) == 'E')
            && (isDigit(sign) || ((sign == '+' || sign == '-') && isDigit(at(position + 2)))))
            position = digitsEnd(position + 2, isDigit);
    }
    // Letters and digits right after a number are part of its token (1e5x is one token).
    return runEnd(position, isWordCharacter);
}

size_t SqlTokenizer::operatorEnd(size_t start) const
{
    const char c = at(start);
    const char following = at(start + 1);
    switch (c) {
    case '<':
        return start + (following == '=' || following == '>' || following == '<' ? 2 : 1);
    case '>':
        return start + (following == '=' || following == '>' ? 2 : 1);
    case '=':
    case '!':
        return start + (following == '=' ? 2 : 1);
    case '|':
        return start + (following == '|' ? 2 : 1);
    case '-':
        if (following != '>')
            return start + 1;
        return start + (at(start + 2) == '>' ? 3 : 2);
    default:
        return start + 1;
    }
}

bool SqlTokenizer::isByteOrderMark(size_t start) const
{
    return m_text.compare(start, 3, "\xEF\xBB\xBF") == 0;
}

bool SqlTokenizer::next(Token &token)
{
    if (m_position >= m_text.size())
        return false;
    const size_t start = m_position;
    const char c = m_text[start];
    const char following = at(start + 1);
    size_t end;
    Kind kind;
    if (startsSpace(c) || isByteOrderMark(start)) {
        kind = Kind::Space;
        end = startsSpace(c) ? runEnd(start, isSpace) : start + 3;
    } else if (c == '-' && following == '-') {
        kind = Kind::LineComment;
        end = lineCommentEnd(start);
    } else if (c == '/' && following == '*') {
        kind = Kind::BlockComment;
        end = blockCommentEnd(start);
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
        kind = Kind::Quoted;
        end = quotedEnd(start);
    } else if ((c == 'x' || c == 'X') && following == '\'') {
        // A blob ends at its next apostrophe: x'41''42' is the blob x'41' and the string '42'.
        kind = Kind::Quoted;
        const size_t close = m_text.find('\'', start + 2);
        end = close == std::string::npos ? m_text.size() : close + 1;
    } else if (startsNumber(start)) {
        kind = Kind::Number;
        end = numberEnd(start);
    } else if (c == '?') {
        kind = Kind::Variable;
        end = runEnd(start + 1, isDigit);
    } else if (c == '$' || c == '@' || c == ':' || c == '#') {
        kind = Kind::Variable;
        end = runEnd(start + 1, isWordCharacter);
    } else if (isWordCharacter(c)) {
        kind = Kind::Word;
        end = runEnd(start, isWordCharacter);
    } else {
        kind = Kind::Operator;
        end = operatorEnd(start);
    }
    token.kind = kind;
    token.begin = start;
    token.end = end;
    m_position = end;
    return true;
}
