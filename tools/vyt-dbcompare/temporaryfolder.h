#pragma once

#include <string>

// The folder of the program's temporary files, those that keep the differences and those of
// the workbook: $TMPDIR or /tmp (on Windows the user's temporary folder).
class TemporaryFolder
{
public:
    // The folder's path, in UTF-8.
    static std::string path();
};
