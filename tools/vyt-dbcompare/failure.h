#pragma once

#include <string>

// Exit codes of the program; README.md lists them for the users of the program.
enum class ExitCode {
    Success = 0,
    BadArguments = 1,
    InputUnreadable = 2,
    NotADatabase = 3,
    ReportNotWritten = 4,
    ReadFailed = 5,
};

// What went wrong: the exit code and the one line the program prints on standard error.
struct Failure {
    ExitCode code = ExitCode::Success;
    std::string message;

    bool set(ExitCode failureCode, std::string text)
    {
        code = failureCode;
        message = std::move(text);
        return false;
    }
};
