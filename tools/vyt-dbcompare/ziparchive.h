#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Reads a zip file back as it lies on disk: its central directory (zip64 as well) and each
// entry's content, inflated and handed on piece by piece, so that memory stays the same
// however large an entry is. An entry reads whole only when its data inflates to exactly its
// size and its CRC-32 matches; the directory only when it lies where the end record says,
// lists as many entries as it counts, and the file ends with that record.
class ZipArchive
{
public:
    struct Entry {
        std::string name;
        std::uint16_t flags = 0;
        std::uint16_t method = 0;
        std::uint32_t crc = 0;
        std::uint64_t packedSize = 0;
        std::uint64_t size = 0;
        std::uint64_t headerOffset = 0;
    };
    // Takes each piece of an entry's content; returns false to stop reading.
    using Sink = std::function<bool(const char *data, size_t size)>;

    explicit ZipArchive(std::string path);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // Opens the file and reads its central directory; false with the reason when the file
    // cannot be read or is not a sound zip file.
    bool open(std::string &error);
    const std::vector<Entry> &entries() const { return m_entries; }
    // Reads an entry's content into the sink; false with the reason when it does not read
    // whole (or the sink stopped it, with an empty reason).
    bool read(const Entry &entry, const Sink &sink, std::string &error);

private:
    bool readAt(std::uint64_t offset, void *data, size_t size);
    bool findEnd(std::uint64_t &end, std::uint64_t &entries, std::uint64_t &directorySize,
                 std::uint64_t &directoryOffset, std::string &error);
    bool readDirectory(std::uint64_t end, std::uint64_t entries, std::uint64_t size, std::uint64_t offset,
                       std::string &error);
    bool inflateData(const Entry &entry, std::uint64_t dataOffset, const Sink &sink, std::string &error);

    std::string m_path;
    std::FILE *m_file = nullptr;
    std::uint64_t m_fileSize = 0;
    std::uint64_t m_directoryOffset = 0;
    std::vector<Entry> m_entries;
};
