/*
 * Finds the temporary folder's path in UTF-8. On Windows it asks GetTempPathW and converts the
 * UTF-16 result; elsewhere it asks std::filesystem and falls back to /tmp when that fails.
 */
#include "temporaryfolder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <filesystem>
#include <system_error>
#endif

#ifdef _WIN32
namespace {

std::wstring widePath()
{
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    // GetTempPathW returns 0 on failure, or a length above MAX_PATH when the buffer is too small;
    // either way the path falls back to the current folder ".".
    return length > 0 && length <= MAX_PATH ? std::wstring(folder, length) : std::wstring(L".");
}

} // namespace

std::string TemporaryFolder::path()
{
    const std::wstring wide = widePath();
    // The first call, without a buffer, gets the UTF-8 size; a size of 0 leaves the result empty.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], size, nullptr, nullptr);
    return utf8;
}
#else
std::string TemporaryFolder::path()
{
    std::error_code error;
    const std::string folder = std::filesystem::temp_directory_path(error).string();
    return error ? std::string("/tmp") : folder;
}
#endif
