#pragma once

#include "sqltokenizer.h"

#include <string>

// The text of a schema definition brought to a form for comparing, read token by token as
// SQL reads it: white space that does not separate two tokens is dropped and any other run
// of it becomes one blank, so that layout alone makes no difference. Strings and quoted
// identifiers ('...', "...", `...`, [...]) are kept as they are. A comment counts by its
// words: white space inside it is layout too, and the line end that closes a "--" comment
// separates it from what follows.
class SqlText
{
public:
    // Equal for two definitions that differ only in white space outside strings.
    static std::string comparable(const std::string &definition);

private:
    // How a token joins its neighbours: a blank between two words, or two operators (- -,
    // < =), keeps them apart; anything else joins without one.
    enum class Joining { None, Word, Operator };

    static Joining joiningOf(SqlTokenizer::Kind kind);
    static std::string comment(const std::string &definition, const SqlTokenizer::Token &token);
    static std::string collapsed(const std::string &text, size_t begin, size_t end);
};
