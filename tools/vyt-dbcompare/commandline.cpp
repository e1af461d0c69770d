/*
 * Reads the three options into their paths, each option followed by its value, and stops at the
 * first problem with BadArguments and the usage text.
 */
#include "commandline.h"

#include <set>

const char *CommandLine::usage()
{
    return "usage: vyt-dbcompare.exe -d DB1 -c DB2 -o REPORT";
}

// Null for anything but the three options, which includes a path found where an option is
// expected.
std::string *CommandLine::target(const std::string &option)
{
    if (option == "-d")
        return &m_db1Path;
    if (option == "-c")
        return &m_db2Path;
    if (option == "-o")
        return &m_reportPath;
    return nullptr;
}

bool CommandLine::parse(int argc, const char *const argv[], Failure &failure)
{
    std::set<std::string> seen;
    // argv[0] is the program's name and is skipped.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        std::string *value = target(option);
        if (!value)
            return failure.set(ExitCode::BadArguments, "unknown argument '" + option + "' (" + usage() + ")");
        // insert reports false in second when the option was seen before.
        if (!seen.insert(option).second)
            return failure.set(ExitCode::BadArguments, "option " + option + " given twice (" + usage() + ")");
        // The option is the last argument, with no value after it.
        if (i + 1 >= argc)
            return failure.set(ExitCode::BadArguments, "option " + option + " needs a path (" + usage() + ")");
        *value = argv[++i];
        if (value->empty())
            return failure.set(ExitCode::BadArguments, "option " + option + " has an empty path (" + usage() + ")");
    }
    // Checked only after the loop, so a missing option is reported only when every given one was
    // well formed.
    for (const char *option : {"-d", "-c", "-o"}) {
        if (!seen.count(option))
            return failure.set(ExitCode::BadArguments, std::string("option ") + option + " is missing (" + usage() + ")");
    }
    return true;
}
