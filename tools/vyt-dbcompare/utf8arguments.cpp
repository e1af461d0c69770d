/*
 * Collects the program's arguments as UTF-8 strings. On Windows it splits the UTF-16 command line
 * with CommandLineToArgvW. It falls back to argv when that fails, and always elsewhere. It then
 * builds an argv-style array of pointers into the stored strings, ended by a null.
 */
#include "utf8arguments.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

#ifdef _WIN32
// One UTF-16 argument as UTF-8; unpaired surrogates become U+FFFD.
std::string toUtf8(const wchar_t *wide)
{
    const int length = static_cast<int>(wcslen(wide));
    if (length == 0)
        return std::string();
    // Two calls are made: the first, without a buffer, gets the UTF-8 size, and the second
    // converts into a string of that size.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide, length, &text[0], size, nullptr, nullptr);
    return text;
}
#endif

} // namespace

Utf8Arguments::Utf8Arguments(int argc, char *argv[])
{
    if (!takeWideCommandLine())
        takeArgv(argc, argv);
    // m_values points into the strings held by m_arguments, so m_arguments must not change after
    // this point. That is also why copying is deleted: a copy's pointers would lead into the other
    // object's strings.
    m_values.reserve(m_arguments.size() + 1);
    for (const std::string &argument : m_arguments)
        m_values.push_back(argument.c_str());
    m_values.push_back(nullptr);
}

void Utf8Arguments::takeArgv(int argc, char *argv[])
{
    m_arguments.assign(argv, argv + argc);
}

bool Utf8Arguments::takeWideCommandLine()
{
#ifdef _WIN32
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return false;
    for (int i = 0; i < count; ++i)
        m_arguments.push_back(toUtf8(wide[i]));
    LocalFree(wide);
    return true;
#else
    return false;
#endif
}
