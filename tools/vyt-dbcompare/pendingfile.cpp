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
#else
#include <unistd.h>
#endif

namespace {

// The path the signal handler removes; set only while a file is pending.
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
    std::random_device random;
    std::uniform_int_distribution<unsigned> digits(0, 0xffffff);
    for (int attempt = 0; attempt < 10; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%06x.tmp", digits(random));
        const std::string candidate = m_finalPath + suffix;
        errno = 0;
        if (FILE *file = std::fopen(candidate.c_str(), "wbx")) {
            std::fclose(file);
            m_path = candidate;
            watchSignals(m_path);
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    return failure.set(ExitCode::ReportNotWritten, "the report '" + m_finalPath + "' cannot be written: " + std::strerror(errno));
}

bool PendingFile::commit(Failure &failure)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(m_path), std::filesystem::path(m_finalPath), error);
    if (error)
        return failure.set(ExitCode::ReportNotWritten, "the report '" + m_finalPath + "' cannot be written: " + error.message());
    unwatchSignals();
    m_path.clear();
    return true;
}

void PendingFile::discard()
{
    if (m_path.empty())
        return;
    unwatchSignals();
    std::error_code error;
    std::filesystem::remove(std::filesystem::path(m_path), error);
    m_path.clear();
}
