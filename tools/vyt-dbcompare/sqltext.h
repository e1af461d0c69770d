#pragma once

#include "sqltokenizer.h"

#include <string>
#include <vector>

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

    // What SQLite keeps of the text of each CHECK without a CONSTRAINT name in a table's
    // definition, in order: the text between its parentheses without the white space at its
    // ends and, when that starts with a quote, what the quote holds. SQLite names the
    // constraint so and puts the name into its error message ("CHECK constraint failed: a>0").
    static std::vector<std::string> checkNames(const std::string &definition);

private:
    static bool startsTableConstraint(const SqlTokenizer::Token &token, const std::string &text);
    static std::string keptName(const std::string &definition, size_t begin, size_t end);
    static std::string comment(const std::string &definition, const SqlTokenizer::Token &token);
    static std::string collapsed(const std::string &text, size_t begin, size_t end);
};
