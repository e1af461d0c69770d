#pragma once

#include <string>
#include <vector>

// The program's arguments as UTF-8, which SQLite and the report writer expect of paths.
// On Windows main's argv is in the ANSI code page, which cannot hold every file name
// (C:/Users/Jürgen/... on a machine with another code page), so the arguments are read
// again from the UTF-16 command line and converted. Elsewhere argv is used as it is.
class Utf8Arguments
{
public:
    Utf8Arguments(int argc, char *argv[]);
    Utf8Arguments(const Utf8Arguments &) = delete;
    Utf8Arguments &operator=(const Utf8Arguments &) = delete;

    int count() const { return static_cast<int>(m_arguments.size()); }
    // The arguments, program name first, as main's argv would give them.
    const char *const *values() const { return m_values.data(); }

private:
    void takeArgv(int argc, char *argv[]);
    bool takeWideCommandLine();

    std::vector<std::string> m_arguments;
    std::vector<const char *> m_values;
};
