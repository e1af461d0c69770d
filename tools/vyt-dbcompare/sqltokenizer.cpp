#include "sqltokenizer.h"

#include <cstring>

SqlTokenizer::SqlTokenizer(const std::string &text)
    : m_text(text)
{
}

bool SqlTokenizer::isSpace(char c)
{
    return c != '\0' && std::strchr(" \t\n\r\f\v", c) != nullptr;
}

bool SqlTokenizer::isWordCharacter(char c)
{
    return static_cast<unsigned char>(c) >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
        || (c >= '0' && c <= '9') || c == '_' || c == '$';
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

bool SqlTokenizer::next(Token &token)
{
    if (m_position >= m_text.size())
        return false;
    const size_t start = m_position;
    const char c = m_text[start];
    const char following = start + 1 < m_text.size() ? m_text[start + 1] : '\0';
    size_t end;
    Kind kind;
    if (isSpace(c)) {
        kind = Kind::Space;
        end = runEnd(start, isSpace);
    } else if (c == '-' && following == '-') {
        kind = Kind::LineComment;
        end = lineCommentEnd(start);
    } else if (c == '/' && following == '*') {
        kind = Kind::BlockComment;
        end = blockCommentEnd(start);
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
        kind = Kind::Quoted;
        end = quotedEnd(start);
    } else if (isWordCharacter(c)) {
        kind = Kind::Word;
        end = runEnd(start, isWordCharacter);
    } else {
        kind = std::strchr("(),;", c) && c != '\0' ? Kind::Separator : Kind::Operator;
        end = start + 1;
    }
    token.kind = kind;
    token.begin = start;
    token.end = end;
    m_position = end;
    return true;
}
