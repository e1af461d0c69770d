#pragma once

#include "failure.h"

#include <string>

// A file that takes its final name only when complete, so that a run that fails or is
// ended never leaves a partial file under the final name, and an earlier file of that name
// stays as it was until then.
//
// On Linux the file is created without a name in the final file's folder (O_TMPFILE) and
// linked into place on commit: a run that is killed, even by SIGKILL, leaves nothing
// behind. Where the file system or the system does not allow that, and on other platforms,
// the file is written under a temporary name beside the final one and renamed on commit;
// the temporary file is removed when the object goes, and also when the program is ended
// by SIGTERM or SIGINT (as the comparison runner ends an earlier run). A run that is
// killed leaves its temporary file; the next run of the same report removes it. The file
// is held for as long as its run lasts (locked on Unix, open without sharing its deletion
// on Windows), so that a file of a run still going is never taken for such a leftover.
// One pending file at a time per process.
class PendingFile
{
public:
    explicit PendingFile(std::string finalPath);
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // Creates the pending file, exclusively, so that it is this run's own.
    bool create(Failure &failure);
    // The name to open the pending file by (with fopen) while it is written.
    const std::string &path() const { return m_path; }
    // Gives the complete file its final name, replacing an earlier file of that name.
    bool commit(Failure &failure);

private:
    void removeLeftovers() const;
    bool createUnnamed();
    bool createNamed(Failure &failure);
    bool linkUnnamed(Failure &failure);
    bool renameNamed(Failure &failure);
    bool fail(Failure &failure, const std::string &reason) const;
    void discard();

    std::string m_finalPath;
    // What path() gives: the unnamed file's /proc name, or the temporary file's name.
    std::string m_path;
    // The temporary file beside the final one, while it exists.
    std::string m_tempPath;
    // The unnamed file, kept open until it is linked into place.
    int m_descriptor = -1;
    // The temporary file's hold while the run lasts: its locked descriptor, or on Windows
    // its handle.
#ifdef _WIN32
    void *m_held = nullptr;
#else
    int m_held = -1;
#endif
};
