#include "sqltext.h"

std::string SqlText::collapsed(const std::string &text, size_t begin, size_t end)
{
    std::string words;
    bool pendingSpace = false;
    for (size_t position = begin; position < end; ++position) {
        if (SqlTokenizer::isSpace(text[position])) {
            pendingSpace = !words.empty();
            continue;
        }
        if (pendingSpace)
            words += ' ';
        pendingSpace = false;
        words += text[position];
    }
    return words;
}

// A comment in a form that reads back as the same comment: its words, and its line end or
// closing mark whether or not the text had one.
std::string SqlText::comment(const std::string &definition, const SqlTokenizer::Token &token)
{
    const size_t bodyBegin = token.begin + 2;
    if (token.kind == SqlTokenizer::Kind::LineComment)
        return "--" + collapsed(definition, bodyBegin, token.end) + "\n";
    const bool closed = token.end - token.begin >= 4 && definition.compare(token.end - 2, 2, "*/") == 0;
    return "/*" + collapsed(definition, bodyBegin, closed ? token.end - 2 : token.end) + "*/";
}

std::string SqlText::comparable(const std::string &definition)
{
    std::string result;
    result.reserve(definition.size());
    SqlTokenizer tokens(definition);
    SqlTokenizer::Token token;
    while (tokens.next(token)) {
        if (token.kind == SqlTokenizer::Kind::Space)
            continue;
        if (!result.empty())
            result += ' ';
        if (token.kind == SqlTokenizer::Kind::LineComment || token.kind == SqlTokenizer::Kind::BlockComment)
            result += comment(definition, token);
        else
            result.append(definition, token.begin, token.end - token.begin);
    }
    return result;
}
