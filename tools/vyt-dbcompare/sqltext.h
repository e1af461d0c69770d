#pragma once

#include "sqltokenizer.h"

#include <string>

// The text of a schema definition brought to a form for comparing: its tokens as SQLite's
// tokenizer reads them, one blank between each two, so that white space counts only where
// it separates tokens that would otherwise read as others (1. e5 is not 1.e5, - - not --).
// Strings and quoted identifiers ('...', "...", `...`, [...]) are kept as they are. A
// comment counts by its words: white space inside it is layout too, and the line end that
// closes a "--" comment separates it from what follows.
class SqlText
{
public:
    // Equal for two texts whose tokens are the same, whatever the white space between them.
    static std::string comparable(const std::string &definition);

private:
    static std::string comment(const std::string &definition, const SqlTokenizer::Token &token);
    static std::string collapsed(const std::string &text, size_t begin, size_t end);
};
