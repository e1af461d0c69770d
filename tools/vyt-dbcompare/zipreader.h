#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Reads a zip file back through minizip: its central directory (zip64 as well, and exactly
// 65,535 entries without zip64's end record) and each entry's content, handed on piece by
// piece as zlib inflates it, so that memory stays the same however large an entry is. An
// entry reads whole only when its local header agrees with the directory in its method,
// flags, CRC-32, sizes and name, and its data inflates to exactly its size and CRC-32.
// minizip checks the header's method, CRC-32, plain sizes and name length; the flags, the
// name itself and the sizes in a zip64 field are checked here. Debian's minizip reads no
// zip64 sizes from the directory where unsigned long has 64 bits, so they are read here and
// the data is taken raw: a part of 4 GiB or more reads whole too.
class ZipReader
{
public:
    struct Entry {
        std::string name;
        std::uint16_t flags = 0;
        std::uint16_t method = 0;
        std::uint32_t crc = 0;
        std::uint64_t packedSize = 0;
        std::uint64_t size = 0;
        // Where minizip finds the entry in the directory.
        std::uint64_t directoryPosition = 0;
        std::uint64_t number = 0;
    };
    // Takes each piece of an entry's content; returns false to stop reading.
    using Sink = std::function<bool(const char *data, size_t size)>;

    explicit ZipReader(std::string path);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // Opens the file and reads its central directory; false with the reason when the file
    // cannot be read or is not a sound zip file.
    bool open(std::string &error);
    const std::vector<Entry> &entries() const { return m_entries; }
    // Reads an entry's content into the sink; false with the reason when it does not read
    // whole (or the sink stopped it, with an empty reason).
    bool read(const Entry &entry, const Sink &sink, std::string &error);
    // Whether opening or reading an entry has failed for what the file holds.
    bool faulty() const { return m_faulty; }

private:
    bool openDirectory(std::string &error);
    bool readEntry(const Entry &entry, const Sink &sink, std::string &error);
    bool readDirectory(std::string &error);
    bool checkLocalHeader(const Entry &entry, std::string &error);
    bool inflateData(const Entry &entry, const Sink &sink, std::string &error);

    std::string m_path;
    void *m_zip = nullptr;        // minizip's unzFile
    std::FILE *m_file = nullptr;  // for the local headers
    std::vector<Entry> m_entries;
    bool m_faulty = false;
};
