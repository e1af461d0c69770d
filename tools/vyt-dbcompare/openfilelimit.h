#pragma once

#include <cstddef>

// How many more files the program may open at once: the system's limit for the process
// less the files open now. On Windows the limit is the C runtime's number of open streams,
// which is first raised to its most, 8192 (512 by default).
class OpenFileLimit
{
public:
    static size_t filesLeft();
};
