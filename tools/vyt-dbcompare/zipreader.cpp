#include "zipreader.h"

#include <unzip.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

constexpr std::uint32_t localHeaderSignature = 0x04034b50;
constexpr std::uint32_t endSignature = 0x06054b50;
constexpr size_t localHeaderSize = 30;
constexpr size_t endSize = 22;
constexpr std::uint32_t zip64Mark = 0xffffffff;
constexpr std::uint16_t zip64ExtraId = 0x0001;
// Flags that no part of a workbook has: encrypted (bit 0), strong encryption (bit 6).
constexpr std::uint16_t refusedFlags = 0x0041;
constexpr unsigned chunkSize = 1 << 16;

std::uint16_t get16(const unsigned char *data)
{
    return static_cast<std::uint16_t>(data[0] | (data[1] << 8));
}

std::uint32_t get32(const unsigned char *data)
{
    return static_cast<std::uint32_t>(get16(data)) | (static_cast<std::uint32_t>(get16(data + 2)) << 16);
}

std::uint64_t get64(const unsigned char *data)
{
    return static_cast<std::uint64_t>(get32(data)) | (static_cast<std::uint64_t>(get32(data + 4)) << 32);
}

bool seek(std::FILE *file, std::uint64_t offset)
{
#ifdef _WIN32
    return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

// Reads the given bytes from the file's end, or fewer when it is shorter.
bool readEnd(std::FILE *file, unsigned char *data, size_t size)
{
#ifdef _WIN32
    const bool atEnd = _fseeki64(file, -static_cast<long long>(size), SEEK_END) == 0;
#else
    const bool atEnd = fseeko(file, -static_cast<off_t>(size), SEEK_END) == 0;
#endif
    return atEnd && std::fread(data, 1, size, file) == size;
}

// Replaces each size that holds the zip64 mark by its value in the zip64 field of the extra
// field (the size first, then the packed size); false when a marked size is not in it.
bool zip64Sizes(const unsigned char *extra, size_t extraSize, std::uint64_t &packedSize, std::uint64_t &size)
{
    for (size_t position = 0; position + 4 <= extraSize;) {
        const size_t length = get16(extra + position + 2);
        if (get16(extra + position) == zip64ExtraId) {
            size_t field = position + 4;
            for (std::uint64_t *value : {&size, &packedSize}) {
                if (*value != zip64Mark)
                    continue;
                if (field + 8 > position + 4 + length || field + 8 > extraSize)
                    return false;
                *value = get64(extra + field);
                field += 8;
            }
            break;
        }
        position += 4 + length;
    }
    return size != zip64Mark && packedSize != zip64Mark;
}

} // namespace

ZipReader::ZipReader(std::string path)
    : m_path(std::move(path))
{
}

ZipReader::~ZipReader()
{
    if (m_zip)
        unzClose(m_zip);
    if (m_file)
        std::fclose(m_file);
}

bool ZipReader::open(std::string &error)
{
    m_faulty = !openDirectory(error);
    return !m_faulty;
}

bool ZipReader::read(const Entry &entry, const Sink &sink, std::string &error)
{
    error.clear();
    const bool read = readEntry(entry, sink, error);
    m_faulty = m_faulty || !error.empty();
    return read;
}

bool ZipReader::openDirectory(std::string &error)
{
    m_file = std::fopen(m_path.c_str(), "rb");
    if (!m_file) {
        error = std::string("it cannot be opened to be read back: ") + std::strerror(errno);
        return false;
    }
    m_zip = unzOpen64(m_path.c_str());
    unz_global_info64 global{};
    unsigned char end[endSize];
    // minizip looks for the end record near the end; the file must end with it (and its
    // comment, which a workbook does not have).
    if (!m_zip || unzGetGlobalInfo64(m_zip, &global) != UNZ_OK || global.size_comment != 0
        || !readEnd(m_file, end, sizeof end) || get32(end) != endSignature || get16(end + 20) != 0) {
        error = "it has no end record and central directory that read: the zip file is cut short or broken";
        return false;
    }
    return readDirectory(error);
}

bool ZipReader::readDirectory(std::string &error)
{
    unz_global_info64 global{};
    int result = unzGetGlobalInfo64(m_zip, &global);
    std::vector<char> name(0x10000);
    std::vector<unsigned char> extra(0x10000);
    // minizip takes an entry count of 0xffff without zip64's end record as a count it does
    // not know and reads on past it; it is the count of exactly 65,535 entries.
    for (std::uint64_t number = 0; result == UNZ_OK && number < global.number_entry; ++number) {
        result = number == 0 ? unzGoToFirstFile(m_zip) : unzGoToNextFile(m_zip);
        unz_file_info64 info{};
        unz64_file_pos position{};
        if (result == UNZ_OK)
            result = unzGetCurrentFileInfo64(m_zip, &info, name.data(), name.size(), extra.data(), extra.size(), nullptr, 0);
        if (result == UNZ_OK)
            result = unzGetFilePos64(m_zip, &position);
        Entry entry;
        entry.packedSize = info.compressed_size;
        entry.size = info.uncompressed_size;
        // Where unsigned long has 64 bits, minizip 1.1 looks for the mark as a 64-bit value
        // and leaves a size of 4 GiB or more at the mark: it is taken from the field here.
        if (result != UNZ_OK || !zip64Sizes(extra.data(), info.size_file_extra, entry.packedSize, entry.size)) {
            result = UNZ_BADZIPFILE;
            break;
        }
        entry.name.assign(name.data(), info.size_filename);
        entry.flags = static_cast<std::uint16_t>(info.flag);
        entry.method = static_cast<std::uint16_t>(info.compression_method);
        entry.crc = static_cast<std::uint32_t>(info.crc);
        entry.directoryPosition = position.pos_in_zip_directory;
        entry.number = position.num_of_file;
        m_entries.push_back(std::move(entry));
    }
    if (result != UNZ_OK) {
        error = "its central directory is broken";
        return false;
    }
    return true;
}

bool ZipReader::readEntry(const Entry &entry, const Sink &sink, std::string &error)
{
    const std::string what = "part '" + entry.name + "'";
    if ((entry.flags & refusedFlags) != 0 || (entry.method != 0 && entry.method != Z_DEFLATED)) {
        error = what + " is stored in a way a workbook's parts are not";
        return false;
    }
    const unz64_file_pos position{entry.directoryPosition, entry.number};
    if (unzGoToFilePos64(m_zip, &position) != UNZ_OK) {
        error = "its central directory is broken";
        return false;
    }
    // The data comes raw and is inflated here, by the sizes read from the directory: minizip
    // would stop at its own size, the mark, for a part of 4 GiB or more (see readDirectory).
    int method = 0;
    int level = 0;
    if (unzOpenCurrentFile2(m_zip, &method, &level, 1) != UNZ_OK) {
        error = what + " is not where the directory says: its local header does not read or disagrees with it";
        return false;
    }
    const bool read = checkLocalHeader(entry, error) && inflateData(entry, sink, error);
    unzCloseCurrentFile(m_zip);
    return read;
}

// The local header as it lies before the entry's data.
bool ZipReader::checkLocalHeader(const Entry &entry, std::string &error)
{
    const int extraSize = unzGetLocalExtrafield(m_zip, nullptr, 0);
    const std::uint64_t dataOffset = unzGetCurrentFileZStreamPos64(m_zip);
    const std::uint64_t headerSize = localHeaderSize + entry.name.size() + static_cast<std::uint64_t>(extraSize);
    std::vector<unsigned char> header(extraSize >= 0 && dataOffset >= headerSize ? headerSize : 0);
    const char *disagrees = nullptr;
    std::uint64_t packedSize = 0;
    std::uint64_t size = 0;
    if (header.empty() || !seek(m_file, dataOffset - headerSize)
        || std::fread(header.data(), 1, header.size(), m_file) != header.size() || get32(header.data()) != localHeaderSignature)
        disagrees = "does not read";
    else if (get16(&header[6]) != entry.flags)
        disagrees = "disagrees with it in its flags";
    else if (get16(&header[8]) != entry.method)
        disagrees = "disagrees with it in its method";
    else if (get32(&header[14]) != entry.crc)
        disagrees = "disagrees with it in its checksum";
    else if ((packedSize = get32(&header[18]), size = get32(&header[22]),
              !zip64Sizes(&header[localHeaderSize + entry.name.size()], static_cast<size_t>(extraSize), packedSize, size))
             || packedSize != entry.packedSize || size != entry.size)
        disagrees = "disagrees with it in its sizes";
    else if (get16(&header[26]) != entry.name.size()
             || std::memcmp(&header[localHeaderSize], entry.name.data(), entry.name.size()) != 0)
        disagrees = "disagrees with it in its name";
    if (!disagrees)
        return true;
    error = "part '" + entry.name + "' is not where the directory says: its local header " + disagrees;
    return false;
}

bool ZipReader::inflateData(const Entry &entry, const Sink &sink, std::string &error)
{
    const std::string what = "part '" + entry.name + "'";
    std::unique_ptr<unsigned char[]> in(new unsigned char[chunkSize]);
    std::unique_ptr<unsigned char[]> out(new unsigned char[chunkSize]);
    z_stream stream{};
    const bool deflated = entry.method == Z_DEFLATED;
    if (deflated && inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        error = what + " cannot be inflated: out of memory";
        return false;
    }
    std::uint64_t size = 0;
    uLong crc = crc32(0, Z_NULL, 0);
    int status = Z_OK;
    bool more = true; // raw data may follow
    bool stopped = false;
    while (!stopped && status == Z_OK) {
        if (stream.avail_in == 0 && more) {
            const int packed = unzReadCurrentFile(m_zip, in.get(), chunkSize);
            more = packed > 0;
            stream.next_in = in.get();
            stream.avail_in = more ? static_cast<uInt>(packed) : 0;
            if (packed < 0)
                status = Z_DATA_ERROR;
        }
        size_t produced = 0;
        if (status == Z_OK && deflated) {
            stream.next_out = out.get();
            stream.avail_out = chunkSize;
            status = inflate(&stream, Z_NO_FLUSH);
            produced = chunkSize - stream.avail_out;
            // Not an error while more data is to come: inflate needs it.
            if (status == Z_BUF_ERROR && more)
                status = Z_OK;
        } else if (status == Z_OK && stream.avail_in == 0) {
            status = Z_STREAM_END;
        } else if (status == Z_OK) {
            produced = stream.avail_in;
            std::memcpy(out.get(), in.get(), produced);
            stream.avail_in = 0;
        }
        size += produced;
        crc = crc32(crc, out.get(), static_cast<uInt>(produced));
        stopped = produced > 0 && !sink(reinterpret_cast<const char *>(out.get()), produced);
    }
    // Whole: a stream that ended with the last of the data.
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0 && (!more || unzReadCurrentFile(m_zip, in.get(), 1) == 0);
    if (deflated)
        inflateEnd(&stream);
    if (stopped)
        return false;
    if (!whole)
        error = what + " does not inflate";
    else if (size != entry.size || crc != entry.crc)
        error = what + " does not inflate to its size and checksum";
    return error.empty();
}
