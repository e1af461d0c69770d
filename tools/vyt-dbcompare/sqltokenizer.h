#pragma once

#include <cstddef>
#include <string>

// Reads SQL text token by token as SQLite splits it: white space, "--" comments to the end
// of their line, "/* ... */" comments (an unterminated one runs to the end of the text),
// '...' strings with '' inside, "...", `...` and [...] identifiers, words (names, keywords,
// numbers), the separators ( ) , ; and any other character as an operator. An unterminated
// string or identifier runs to the end of the text. Only splits: it does not check the SQL.
class SqlTokenizer
{
public:
    enum class Kind { Space, LineComment, BlockComment, Quoted, Word, Separator, Operator };

    struct Token {
        Kind kind = Kind::Space;
        size_t begin = 0;
        size_t end = 0; // one past the token's last byte
    };

    explicit SqlTokenizer(const std::string &text);

    // The next token, false at the end of the text.
    bool next(Token &token);

    static bool isSpace(char c);

private:
    static bool isWordCharacter(char c);
    size_t quotedEnd(size_t start) const;
    size_t blockCommentEnd(size_t start) const;
    size_t lineCommentEnd(size_t start) const;
    size_t runEnd(size_t start, bool (*belongs)(char)) const;

    const std::string &m_text;
    size_t m_position = 0;
};
