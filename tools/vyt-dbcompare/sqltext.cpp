#include "sqltext.h"

#include "tableschema.h"

#include <cstring>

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

std::string SqlText::keptName(const std::string &definition, size_t begin, size_t end)
{
    while (begin < end && SqlTokenizer::isSpace(definition[begin]))
        ++begin;
    while (end > begin && SqlTokenizer::isSpace(definition[end - 1]))
        --end;
    const char first = begin < end ? definition[begin] : '\0';
    if (first == '\0' || std::strchr("'\"`[", first) == nullptr)
        return definition.substr(begin, end - begin);
    // Dequoted: up to the quote that closes the first one, a doubled quote standing for itself.
    const char quote = first == '[' ? ']' : first;
    std::string name;
    for (size_t position = begin + 1; position < end; ++position) {
        if (definition[position] != quote)
            name += definition[position];
        else if (position + 1 < end && definition[position + 1] == quote)
            name += definition[++position];
        else
            break;
    }
    return name;
}

bool SqlText::startsTableConstraint(const SqlTokenizer::Token &token, const std::string &text)
{
    if (token.kind != SqlTokenizer::Kind::Word)
        return false;
    const std::string word = foldedName(text);
    return word == "constraint" || word == "primary" || word == "unique" || word == "check" || word == "foreign";
}

std::vector<std::string> SqlText::checkNames(const std::string &definition)
{
    std::vector<std::string> names;
    SqlTokenizer tokens(definition);
    SqlTokenizer::Token token;
    int depth = 0;
    // A CONSTRAINT name holds for what follows it up to the next column, or up to the comma
    // between two table constraints: as SQLite reads it, the comma after the last column
    // keeps the name of a constraint of that column for the first table constraint.
    bool named = false;
    bool itemStart = false;   // the token before was a comma between columns or constraints
    bool inConstraints = false; // past the columns, among the table constraints
    bool afterCheck = false;  // the token before was the keyword CHECK
    int checkDepth = -1;      // the depth inside a CHECK's parentheses; -1 outside one
    size_t checkBegin = 0;
    while (tokens.next(token)) {
        if (token.kind == SqlTokenizer::Kind::Space || token.kind == SqlTokenizer::Kind::LineComment
            || token.kind == SqlTokenizer::Kind::BlockComment)
            continue;
        const std::string text = definition.substr(token.begin, token.end - token.begin);
        if (itemStart) {
            const bool constraint = startsTableConstraint(token, text);
            named = named && !inConstraints && constraint;
            inConstraints = inConstraints || constraint;
            itemStart = false;
        }
        if (token.kind == SqlTokenizer::Kind::Operator && text == "(") {
            if (afterCheck && !named && checkDepth < 0) {
                checkDepth = depth;
                checkBegin = token.end;
            }
            ++depth;
        } else if (token.kind == SqlTokenizer::Kind::Operator && text == ")") {
            if (--depth == checkDepth) {
                names.push_back(keptName(definition, checkBegin, token.begin));
                checkDepth = -1;
            }
        } else if (token.kind == SqlTokenizer::Kind::Operator && text == "," && depth == 1) {
            itemStart = true;
        } else if (token.kind == SqlTokenizer::Kind::Word && foldedName(text) == "constraint") {
            named = true;
        }
        afterCheck = token.kind == SqlTokenizer::Kind::Word && foldedName(text) == "check";
    }
    return names;
}
