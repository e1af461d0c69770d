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
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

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

// A name beside the final one for the temporary file, which only this program makes:
// "<final>.vyt-dbcompare-<6 hex digits>.tmp".
const char kTemporaryMark[] = ".vyt-dbcompare-";
const char kTemporaryEnd[] = ".tmp";
const size_t kTemporaryDigits = 6;

std::string temporaryName(const std::string &finalPath)
{
    static std::random_device random;
    std::uniform_int_distribution<unsigned> digits(0, 0xffffff);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%06x", digits(random));
    return finalPath + kTemporaryMark + suffix + kTemporaryEnd;
}

// Whether a file name is one that temporaryName() gives for the final file's name.
bool isTemporaryNameOf(const std::string &name, const std::string &finalName)
{
    const std::string start = finalName + kTemporaryMark;
    const std::string end = kTemporaryEnd;
    if (name.size() != start.size() + kTemporaryDigits + end.size() || name.compare(0, start.size(), start) != 0
        || name.compare(name.size() - end.size(), end.size(), end) != 0)
        return false;
    for (size_t i = start.size(); i < start.size() + kTemporaryDigits; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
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

#ifndef _WIN32
// Whether the descriptor's file is the one that the path names.
bool namesFile(const std::string &path, int descriptor)
{
    struct stat held;
    struct stat named;
    return ::fstat(descriptor, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
}
#endif

// Removes a temporary file that an earlier run left, when it is a plain file (on Unix one of
// this user's) that no run holds any longer: the system drops a run's hold when its process
// ends, however it ends.
void removeIfLeftover(const fs::path &path)
{
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return;
    // Opening it without sharing fails while a run holds it; the file goes with the handle.
    const HANDLE file = CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
#else
    // Read and write: an exclusive lock on a network share needs a descriptor open for writing.
    const int descriptor = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return;
    struct stat info;
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
        && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && namesFile(path.string(), descriptor))
        ::unlink(path.c_str());
    ::close(descriptor);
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
    removeLeftovers();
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

// The temporary files that killed runs of the same report left beside it.
void PendingFile::removeLeftovers() const
{
    const fs::path finalPath = fs::u8path(m_finalPath); // UTF-8 on every platform
    const fs::path folder = finalPath.has_parent_path() ? finalPath.parent_path() : fs::path(".");
    const std::string finalName = finalPath.filename().u8string();
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (isTemporaryNameOf(entry->path().filename().u8string(), finalName))
            removeIfLeftover(entry->path());
    }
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
    // Held as a named temporary file is: it gets such a name on commit over an earlier report.
    ::flock(descriptor, LOCK_EX | LOCK_NB);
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
        // Held open for the run: libxlsxwriter may open it to write, and this run may rename
        // or delete it, but no other run can delete it meanwhile.
        const std::wstring wide = widen(candidate);
        const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            m_held = file;
            m_tempPath = candidate;
            m_path = narrowName(wide, candidate);
            watchSignals(m_path);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return fail(failure, lastErrorText());
#else
        // Held, locked, for the run; a lock that another run's clean-up took first, or a file
        // that it removed before the lock, means another name.
        const int descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            if (errno != EEXIST)
                break;
            continue;
        }
        const bool locked = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
        if ((!locked && errno == EWOULDBLOCK) || !namesFile(candidate, descriptor)) {
            ::close(descriptor);
            continue;
        }
        // Where the file system has no locks it stays unheld; no other run removes it then either.
        m_held = descriptor;
        m_tempPath = candidate;
        m_path = candidate;
        watchSignals(m_path);
        return true;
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
#ifdef _WIN32
    if (m_held)
        CloseHandle(m_held);
    m_held = nullptr;
#else
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    if (m_held >= 0)
        ::close(m_held);
    m_held = -1;
#endif
    m_descriptor = -1;
    if (!m_tempPath.empty()) {
        unwatchSignals();
        removeFile(m_tempPath);
        m_tempPath.clear();
    }
    m_path.clear();
}
