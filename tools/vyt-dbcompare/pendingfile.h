#pragma once

#include "failure.h"

#include <string>

// A file written under a temporary name beside its final one and renamed to the final
// name only when complete. Until then it is removed when the object goes, and also when
// the program is ended by SIGTERM or SIGINT (as the comparison runner ends an earlier run),
// so that neither a partial file under the final name nor a stray temporary one remains.
// One pending file at a time per process.
class PendingFile
{
public:
    explicit PendingFile(std::string finalPath);
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    // Creates the temporary file, exclusively, so that its name is this run's own.
    bool create(Failure &failure);
    const std::string &path() const { return m_path; }
    // Renames the temporary file to the final name.
    bool commit(Failure &failure);

private:
    void discard();

    std::string m_finalPath;
    std::string m_path;
};
