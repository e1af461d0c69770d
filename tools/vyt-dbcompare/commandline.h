#pragma once

#include "failure.h"

#include <string>

// The program's command line: "-d" the first database, "-c" the database it is compared
// with, "-o" the report file. Each option once, each with a non-empty value.
class CommandLine
{
public:
    bool parse(int argc, const char *const argv[], Failure &failure);

    const std::string &db1Path() const { return m_db1Path; }
    const std::string &db2Path() const { return m_db2Path; }
    const std::string &reportPath() const { return m_reportPath; }

    static const char *usage();

private:
    std::string *target(const std::string &option);

    std::string m_db1Path;
    std::string m_db2Path;
    std::string m_reportPath;
};
