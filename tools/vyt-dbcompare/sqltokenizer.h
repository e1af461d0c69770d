#pragma once

#include <cstddef>
#include <string>

// Reads SQL text token by token as SQLite's tokenizer splits it: white space (a run that
// starts with a blank, tab, line end or form feed and may hold vertical tabs after that; a
// byte order mark where a token would start), "--" comments to the end of their line, "/* ... */"
// comments (an unterminated one runs to the end of the text), '...' strings with '' inside,
// "...", `...` and [...] identifiers, x'...' blobs, words (names and keywords), numbers
// (digits with one "." and an exponent, or 0x and hex digits), variables, the operators of
// two and three characters (<= >= <> != == || << >> -> ->>) and any other character as an
// operator of its own. An unterminated string or identifier runs to the end of the text.
// Only splits: it does not check the SQL.
class SqlTokenizer
{
public:
    enum class Kind { Space, LineComment, BlockComment, Quoted, Word, Number, Variable, Operator };

    struct Token {
        Kind kind = Kind::Space;
        size_t begin = 0;
        size_t end = 0; // one past the token's last byte
    };

    explicit SqlTokenizer(const std::string &text);

    // The next token, false at the end of the text.
    bool next(Token &token);

    // White space within a run of it, a vertical tab included.
    static bool isSpace(char c);

private:
    static bool startsSpace(char c);
    static bool isWordCharacter(char c);
    static bool isDigit(char c);
    static bool isHexDigit(char c);
    char at(size_t position) const;
    size_t quotedEnd(size_t start) const;
    size_t blockCommentEnd(size_t start) const;
    size_t lineCommentEnd(size_t start) const;
    size_t runEnd(size_t start, bool (*belongs)(char)) const;
    size_t numberEnd(size_t start) const;
    size_t digitsEnd(size_t start, bool (*isDigitOf)(char)) const;
    size_t operatorEnd(size_t start) const;
    bool startsNumber(size_t start) const;
    bool isByteOrderMark(size_t start) const;

    const std::string &m_text;
    size_t m_position = 0;
};
