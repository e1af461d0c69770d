#include "pendingfile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The path the signal handler removes; set only while a temporary file exists.
char pendingPath[4096];
volatile std::sig_atomic_t pathSet = 0;

void removeFileNow(const char *path)
{
#ifdef _WIN32
    _unlink(path);
#else
    unlink(path);
#endif
}

extern "C" void removePendingOnSignal(int signalNumber)
{
    if (pathSet)
        removeFileNow(pendingPath);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void watchSignals(const std::string &path)
{
    if (path.size() >= sizeof pendingPath)
        return;
    std::memcpy(pendingPath, path.c_str(), path.size() + 1);
    pathSet = 1;
    std::signal(SIGTERM, removePendingOnSignal);
    std::signal(SIGINT, removePendingOnSignal);
}

void unwatchSignals()
{
    pathSet = 0;
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

// A name beside the final one for the temporary file: "<final>.<6 hex digits>.tmp".
std::string temporaryName(const std::string &finalPath)
{
    static std::random_device random;
    std::uniform_int_distribution<unsigned> digits(0, 0xffffff);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%06x.tmp", digits(random));
    return finalPath + suffix;
}

const int kNameAttempts = 10;

#ifdef _WIN32
// Paths are UTF-8 in this program; Windows' file functions take UTF-16.
std::wstring widen(const std::string &utf8)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], size);
    return wide;
}

// The text of a path when it is plain ASCII, which reads the same as UTF-8 and in any
// ANSI code page.
bool toAscii(const std::wstring &wide, std::string &ascii)
{
    std::string text;
    for (const wchar_t c : wide) {
        if (c == 0 || c >= 0x80)
            return false;
        text += static_cast<char>(c);
    }
    ascii = text;
    return true;
}

// A name of the existing temporary file for libxlsxwriter, which opens it with the C
// library: the name itself when it is ASCII, or else the file's short (8.3) name when that
// is, so that it opens whether the library takes names as UTF-8 or in the ANSI code page.
// Where neither is ASCII the UTF-8 name is given.
std::string narrowName(const std::wstring &wide, const std::string &utf8)
{
    std::string ascii;
    if (toAscii(wide, ascii))
        return ascii;
    const DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (size > 0) {
        std::wstring shortName(size, L'\0');
        const DWORD length = GetShortPathNameW(wide.c_str(), &shortName[0], size);
        if (length > 0 && length < size) {
            shortName.resize(length);
            if (toAscii(shortName, ascii))
                return ascii;
        }
    }
    return utf8;
}

std::string lastErrorText()
{
    return std::error_code(static_cast<int>(GetLastError()), std::system_category()).message();
}
#endif

void removeFile(const std::string &path)
{
#ifdef _WIN32
    DeleteFileW(widen(path).c_str());
#else
    unlink(path.c_str());
#endif
}

} // namespace

PendingFile::PendingFile(std::string finalPath)
    : m_finalPath(std::move(finalPath))
{
}

PendingFile::~PendingFile()
{
    discard();
}

bool PendingFile::create(Failure &failure)
{
    if (createUnnamed())
        return true;
    return createNamed(failure);
}

bool PendingFile::commit(Failure &failure)
{
    const bool linked = m_descriptor >= 0 ? linkUnnamed(failure) : renameNamed(failure);
    if (!linked)
        return false;
    discard();
    return true;
}

bool PendingFile::fail(Failure &failure, const std::string &reason) const
{
    return failure.set(ExitCode::ReportNotWritten, "the report '" + m_finalPath + "' cannot be written: " + reason);
}

// An unnamed file in the final file's folder, written through its /proc name. Not possible
// on file systems without O_TMPFILE (EOPNOTSUPP), on kernels without it, or without /proc.
bool PendingFile::createUnnamed()
{
#ifdef __linux__
    const std::filesystem::path parent = std::filesystem::path(m_finalPath).parent_path();
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return false;
    const std::string name = "/proc/self/fd/" + std::to_string(descriptor);
    if (::access(name.c_str(), W_OK) != 0) {
        ::close(descriptor);
        return false;
    }
    m_descriptor = descriptor;
    m_path = name;
    return true;
#else
    return false;
#endif
}

bool PendingFile::createNamed(Failure &failure)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string candidate = temporaryName(m_finalPath);
#ifdef _WIN32
        const std::wstring wide = widen(candidate);
        const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            m_tempPath = candidate;
            m_path = narrowName(wide, candidate);
            watchSignals(m_path);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return fail(failure, lastErrorText());
#else
        errno = 0;
        if (FILE *file = std::fopen(candidate.c_str(), "wbx")) {
            std::fclose(file);
            m_tempPath = candidate;
            m_path = candidate;
            watchSignals(m_path);
            return true;
        }
        if (errno != EEXIST)
            break;
#endif
    }
#ifdef _WIN32
    return fail(failure, lastErrorText());
#else
    return fail(failure, std::strerror(errno));
#endif
}

// Links the unnamed file under the final name; over an earlier file it is linked under a
// temporary name first and renamed, since a link never replaces a file.
bool PendingFile::linkUnnamed(Failure &failure)
{
#ifdef __linux__
    if (::linkat(AT_FDCWD, m_path.c_str(), AT_FDCWD, m_finalPath.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != EEXIST)
        return fail(failure, std::strerror(errno));
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string candidate = temporaryName(m_finalPath);
        if (::linkat(AT_FDCWD, m_path.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            m_tempPath = candidate;
            watchSignals(m_tempPath);
            return renameNamed(failure);
        }
        if (errno != EEXIST)
            break;
    }
    return fail(failure, std::strerror(errno));
#else
    return fail(failure, "no unnamed file to link");
#endif
}

bool PendingFile::renameNamed(Failure &failure)
{
#ifdef _WIN32
    if (!MoveFileExW(widen(m_tempPath).c_str(), widen(m_finalPath).c_str(), MOVEFILE_REPLACE_EXISTING))
        return fail(failure, lastErrorText());
#else
    if (std::rename(m_tempPath.c_str(), m_finalPath.c_str()) != 0)
        return fail(failure, std::strerror(errno));
#endif
    unwatchSignals();
    m_tempPath.clear();
    return true;
}

void PendingFile::discard()
{
#ifndef _WIN32
    if (m_descriptor >= 0)
        ::close(m_descriptor);
#endif
    m_descriptor = -1;
    if (!m_tempPath.empty()) {
        unwatchSignals();
        removeFile(m_tempPath);
        m_tempPath.clear();
    }
    m_path.clear();
}
