#pragma once

#include <string>

// The text of a schema definition brought to a form for comparing: white space that does
// not separate two tokens is dropped and any other run of it becomes one blank, so that
// layout alone makes no difference. Quoted strings and identifiers ('...', "...", `...`,
// [...]) are kept as they are.
class SqlText
{
public:
    // Equal for two definitions that differ only in white space outside quotes.
    static std::string comparable(const std::string &definition);

private:
    enum class CharClass { Space, Separator, Word, Operator };
    static CharClass classOf(char c);
    static size_t quotedEnd(const std::string &text, size_t start);
};
