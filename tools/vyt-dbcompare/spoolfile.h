#pragma once

#include "failure.h"
#include "sqlvalue.h"

#include <cstdint>
#include <cstdio>
#include <string>

// A temporary file that holds values between the comparison and the writing of a sheet.
// It has no name in the file system (on Windows it is deleted when closed), so that it
// goes with the program however the program ends. It is written from its start, read back
// from its start, and cleared to be written again.
class SpoolFile
{
public:
    SpoolFile() = default;
    ~SpoolFile();
    SpoolFile(const SpoolFile &) = delete;
    SpoolFile &operator=(const SpoolFile &) = delete;

    bool open(Failure &failure);
    // Drops what was written: the next write starts at the beginning again.
    void clear();

    void putCount(std::uint64_t count);
    void putText(const std::string &text);
    void putValue(const SqlValue &value);

    // Ends writing and goes back to the beginning for reading.
    bool startReading(Failure &failure);
    bool getCount(std::uint64_t &count);
    bool getText(std::string &text);
    bool getValue(SqlValue &value);
    // The failure of a read that came short.
    bool readFailed(Failure &failure) const;

private:
    void put(const void *data, size_t size);
    bool get(void *data, size_t size);

    std::FILE *m_file = nullptr;
    int m_writeError = 0; // errno of the first write that failed since the file was last cleared
};
