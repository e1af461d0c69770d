/*
 * Reads a zip file's central directory and streams each entry's content out through a sink. open
 * takes the file size, then findEnd searches the last bytes of the file backwards for the end
 * record and follows the zip64 locator when a count, size or offset holds its mark; readDirectory
 * then parses each directory header into m_entries, taking zip64 values from extra fields. read
 * checks an entry's local header against its directory entry and that its data ends before the
 * directory, and inflateData copies or inflates that data in chunks while counting its size and
 * CRC-32 for the check at the end. Random reads go through readAt, bounded by m_fileSize;
 * inflateData reads on sequentially from its seek.
 */
#include "ziparchive.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// Little-endian signatures of the local header, directory header, end record, zip64 end record and
// zip64 locator.
constexpr std::uint32_t localHeaderSignature = 0x04034b50;
constexpr std::uint32_t directorySignature = 0x02014b50;
constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint32_t zip64EndSignature = 0x06064b50;
constexpr std::uint32_t zip64LocatorSignature = 0x07064b50;
// Fixed sizes of those records, not counting their variable name, extra and comment fields.
constexpr size_t localHeaderSize = 30;
constexpr size_t directoryHeaderSize = 46;
constexpr size_t endSize = 22;
constexpr size_t zip64LocatorSize = 20;
constexpr size_t zip64EndSize = 56;
// The end record's comment length is 16 bits, so the record starts within the last endSize +
// maxComment bytes.
constexpr size_t maxComment = 0xffff;
// A directory larger than this is not one that a workbook's parts make.
constexpr std::uint64_t maxDirectory = std::uint64_t(1) << 28;
constexpr size_t chunkSize = 1 << 16;

std::uint16_t get16(const unsigned char *data)
{
    // Zip fields are little-endian; data[0] is the low byte.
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
    // 64-bit seeks, so offsets beyond 2 GiB stay reachable.
    return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

bool fileSize(std::FILE *file, std::uint64_t &size)
{
#ifdef _WIN32
    const long long end = _fseeki64(file, 0, SEEK_END) == 0 ? _ftelli64(file) : -1;
#else
    const long long end = fseeko(file, 0, SEEK_END) == 0 ? static_cast<long long>(ftello(file)) : -1;
#endif
    // A failed size query gives -1, which sets size to 0 and returns false.
    size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    return end >= 0;
}

// Takes the zip64 values of an entry from its extra field, in the order the format gives
// them, for each field that holds its mark 0xffffffff.
bool readZip64Extra(const unsigned char *extra, size_t size, ZipArchive::Entry &entry)
{
    // The extra field is a run of records, each a 16-bit id and a 16-bit length followed by that
    // many bytes.
    for (size_t position = 0; position + 4 <= size;) {
        const std::uint16_t id = get16(extra + position);
        const size_t length = get16(extra + position + 2);
        position += 4;
        // A record that claims more bytes than the field holds makes the entry broken.
        if (position + length > size)
            return false;
        if (id == 0x0001) {
            size_t field = position;
            // The zip64 record holds only the marked values, in the order uncompressed size,
            // compressed size, local header offset; a value that is not marked takes no 8 bytes.
            for (std::uint64_t *value : {&entry.size, &entry.packedSize, &entry.headerOffset}) {
                if (*value != 0xffffffff)
                    continue;
                if (field + 8 > position + length)
                    return false;
                *value = get64(extra + field);
                field += 8;
            }
            // Only the first zip64 record is used.
            return true;
        }
        position += length;
    }
    // Without a zip64 record no field may hold its mark.
    return entry.size != 0xffffffff && entry.packedSize != 0xffffffff && entry.headerOffset != 0xffffffff;
}

} // namespace

ZipArchive::ZipArchive(std::string path)
    : m_path(std::move(path))
{
}

ZipArchive::~ZipArchive()
{
    if (m_file)
        std::fclose(m_file);
}

bool ZipArchive::readAt(std::uint64_t offset, void *data, size_t size)
{
    // Written as size <= m_fileSize - offset so that offset + size cannot overflow.
    return offset <= m_fileSize && size <= m_fileSize - offset && seek(m_file, offset)
        && std::fread(data, 1, size, m_file) == size;
}

bool ZipArchive::open(std::string &error)
{
    m_file = std::fopen(m_path.c_str(), "rb");
    if (!m_file || !fileSize(m_file, m_fileSize)) {
        error = std::string("it cannot be opened to be read back: ") + std::strerror(errno);
        return false;
    }
    std::uint64_t end = 0;
    std::uint64_t entries = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    // The end record's position and the directory's entry count, size and offset pass from findEnd
    // to readDirectory.
    return findEnd(end, entries, size, offset, error) && readDirectory(end, entries, size, offset, error);
}

// The end record, which the file ends with, and where the directory ends: at the zip64 end
// record where there is one, otherwise at the end record.
bool ZipArchive::findEnd(std::uint64_t &end, std::uint64_t &entries, std::uint64_t &directorySize,
                         std::uint64_t &directoryOffset, std::string &error)
{
    // A file shorter than endSize + maxComment is read whole.
    const size_t tailSize = static_cast<size_t>(std::min<std::uint64_t>(m_fileSize, endSize + maxComment));
    std::vector<unsigned char> tail(tailSize);
    if (!readAt(m_fileSize - tailSize, tail.data(), tailSize)) {
        error = "it cannot be read back";
        return false;
    }
    // The search starts one past the last place a 22-byte record fits; the decrement in the loop
    // runs before each test, so the search goes backwards from the end.
    size_t record = tailSize >= endSize ? tailSize - endSize + 1 : 0;
    while (record-- > 0) {
        // A signature alone is not enough: the record's comment length must make it end exactly at
        // the file's end. For a 100-byte tail, a record at 78 with no comment gives 78 + 22 + 0 =
        // 100.
        if (get32(&tail[record]) == endSignature && record + endSize + get16(&tail[record + 20]) == tailSize)
            break;
    }
    // When no candidate matches, the loop's last decrement leaves record at the largest size_t.
    if (record == static_cast<size_t>(-1)) {
        error = "it has no end record: the zip file is cut short";
        return false;
    }
    const unsigned char *data = &tail[record];
    end = m_fileSize - tailSize + record;
    entries = get16(data + 10);
    directorySize = get32(data + 12);
    directoryOffset = get32(data + 16);
    // Disk number and directory disk must be 0, and the entries on this disk must equal the total.
    if (get16(data + 4) != 0 || get16(data + 6) != 0 || get16(data + 8) != entries) {
        error = "it is a zip file of several parts";
        return false;
    }
    // With none of the values holding its mark, the classic record is enough.
    if (entries != 0xffff && directorySize != 0xffffffff && directoryOffset != 0xffffffff)
        return true;
    unsigned char locator[zip64LocatorSize];
    unsigned char zip64[zip64EndSize];
    // The 20-byte locator lies right before the end record, and its 64-bit field at offset 8 gives
    // the position of the zip64 end record.
    if (end < zip64LocatorSize || !readAt(end - zip64LocatorSize, locator, sizeof locator)
        || get32(locator) != zip64LocatorSignature || !readAt(get64(locator + 8), zip64, sizeof zip64)
        || get32(zip64) != zip64EndSignature) {
        error = "its zip64 end record is missing";
        return false;
    }
    // From here the directory must end at the zip64 end record instead.
    end = get64(locator + 8);
    entries = get64(zip64 + 32);
    directorySize = get64(zip64 + 40);
    directoryOffset = get64(zip64 + 48);
    return true;
}

bool ZipArchive::readDirectory(std::uint64_t end, std::uint64_t entries, std::uint64_t size, std::uint64_t offset,
                               std::string &error)
{
    std::vector<unsigned char> directory;
    // The directory must end exactly at end; the size cap is checked before the comma operator
    // resizes the buffer, and the read happens only if every earlier check passed.
    if (size > maxDirectory || offset > end || end - offset != size
        || (directory.resize(static_cast<size_t>(size)), !readAt(offset, directory.data(), directory.size()))) {
        error = "its central directory does not lie where its end record says";
        return false;
    }
    // Kept for read, which requires each entry's data to end before this offset.
    m_directoryOffset = offset;
    size_t position = 0;
    while (position < directory.size()) {
        const unsigned char *header = directory.data() + position;
        const size_t left = directory.size() - position;
        // A break leaves position short of the directory's size, which fails the check below.
        if (left < directoryHeaderSize || get32(header) != directorySignature)
            break;
        const size_t nameSize = get16(header + 28);
        const size_t extraSize = get16(header + 30);
        const size_t commentSize = get16(header + 32);
        // The header's name, extra and comment must all fit in what is left of the directory.
        if (directoryHeaderSize + nameSize + extraSize + commentSize > left)
            break;
        Entry entry;
        entry.flags = get16(header + 8);
        entry.method = get16(header + 10);
        entry.crc = get32(header + 16);
        entry.packedSize = get32(header + 20);
        entry.size = get32(header + 24);
        entry.headerOffset = get32(header + 42);
        entry.name.assign(reinterpret_cast<const char *>(header + directoryHeaderSize), nameSize);
        if (!readZip64Extra(header + directoryHeaderSize + nameSize, extraSize, entry))
            break;
        m_entries.push_back(std::move(entry));
        position += directoryHeaderSize + nameSize + extraSize + commentSize;
    }
    // Every byte of the directory must be consumed and the count must match the end record's.
    if (position != directory.size() || m_entries.size() != entries) {
        error = "its central directory is broken";
        return false;
    }
    return true;
}

bool ZipArchive::read(const Entry &entry, const Sink &sink, std::string &error)
{
    error.clear();
    const std::string what = "part '" + entry.name + "'";
    // Flag bit 0 marks an encrypted entry; only stored (method 0) and deflated data are read.
    if ((entry.flags & 1) != 0 || (entry.method != 0 && entry.method != Z_DEFLATED)) {
        error = what + " is stored in a way a workbook's parts are not";
        return false;
    }
    unsigned char header[localHeaderSize];
    std::string name(entry.name.size(), '\0');
    // The local header must have its signature and carry the same name as the directory entry.
    if (!readAt(entry.headerOffset, header, sizeof header) || get32(header) != localHeaderSignature
        || get16(header + 26) != entry.name.size()
        || !readAt(entry.headerOffset + localHeaderSize, &name[0], name.size()) || name != entry.name) {
        error = what + " is not where the directory says";
        return false;
    }
    // The data starts after the local header's own name and extra lengths, which may differ from
    // the directory's extra length.
    const std::uint64_t dataOffset = entry.headerOffset + localHeaderSize + get16(header + 26) + get16(header + 28);
    if (dataOffset > m_directoryOffset || m_directoryOffset - dataOffset < entry.packedSize) {
        error = what + " runs into the central directory";
        return false;
    }
    return inflateData(entry, dataOffset, sink, error);
}

bool ZipArchive::inflateData(const Entry &entry, std::uint64_t dataOffset, const Sink &sink, std::string &error)
{
    const std::string what = "part '" + entry.name + "'";
    std::unique_ptr<unsigned char[]> in(new unsigned char[chunkSize]);
    std::unique_ptr<unsigned char[]> out(new unsigned char[chunkSize]);
    z_stream stream{};
    const bool deflated = entry.method == Z_DEFLATED;
    // Negative window bits select raw deflate with no zlib header, the form zip stores.
    if (deflated && inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        error = what + " cannot be inflated: out of memory";
        return false;
    }
    std::uint64_t packedLeft = entry.packedSize;
    std::uint64_t size = 0;
    uLong crc = crc32(0, Z_NULL, 0);
    int result = Z_OK;
    bool ok = seek(m_file, dataOffset);
    while (ok && result != Z_STREAM_END) {
        // Input is refilled only once inflate has consumed the last chunk, and never beyond
        // packedSize.
        if (stream.avail_in == 0 && packedLeft > 0) {
            const size_t piece = static_cast<size_t>(std::min<std::uint64_t>(packedLeft, chunkSize));
            // A short read clears ok and ends the loop.
            ok = std::fread(in.get(), 1, piece, m_file) == piece;
            packedLeft -= piece;
            stream.next_in = in.get();
            stream.avail_in = static_cast<uInt>(piece);
        }
        size_t produced = 0;
        if (deflated) {
            stream.next_out = out.get();
            stream.avail_out = chunkSize;
            result = inflate(&stream, Z_NO_FLUSH);
            produced = chunkSize - stream.avail_out;
            // No progress with nothing left to read: the data ends before its stream does.
            ok = ok && (result == Z_OK || result == Z_STREAM_END) && (produced > 0 || stream.avail_in > 0 || packedLeft > 0 || result == Z_STREAM_END);
        } else {
            // Stored data is copied straight through one chunk at a time; an empty stored entry
            // copies nothing and ends on the first pass.
            std::memcpy(out.get(), in.get(), stream.avail_in);
            produced = stream.avail_in;
            stream.avail_in = 0;
            result = packedLeft == 0 ? Z_STREAM_END : Z_OK;
        }
        size += produced;
        // The CRC covers the output, so it checks the inflated content, not the packed bytes.
        crc = crc32(crc, out.get(), static_cast<uInt>(produced));
        // A sink that stops the reading returns false with the error still empty.
        if (ok && produced > 0 && !sink(reinterpret_cast<const char *>(out.get()), produced)) {
            if (deflated)
                inflateEnd(&stream);
            return false;
        }
    }
    // All packed bytes must be consumed, with none left behind after the end of the deflate
    // stream.
    const bool whole = ok && packedLeft == 0 && stream.avail_in == 0;
    if (deflated)
        inflateEnd(&stream);
    if (!whole)
        error = what + " does not inflate";
    else if (size != entry.size || crc != entry.crc)
        error = what + " does not inflate to its size and checksum";
    return error.empty();
}
