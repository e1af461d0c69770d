#pragma once

#include <cstdint>
#include <string>

// The folder of the program's temporary files, those that keep the differences and those of
// the workbook: $TMPDIR or /tmp (on Windows the user's temporary folder).
class TemporaryFolder
{
public:
    // The folder's path, in UTF-8.
    static std::string path();
    // The bytes that the folder's file system can still take from this user; false when
    // the system does not say.
    static bool freeSpace(std::uint64_t &bytes);
};
