/*
 * Keeps report data in an unnamed temporary file. open() creates the file. The put calls then
 * write counts, text and SqlValues in the host's byte order and sizes. startReading() flushes,
 * reports any write failure and rewinds, and the get calls read everything back in the same order.
 * put calls return nothing: the first write failure is kept in m_writeError and reported once, by
 * startReading(). The destructor closes the file.
 */
#include "spoolfile.h"

#include "temporaryfolder.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// A 64 KiB stdio buffer, set right after the file is opened.
constexpr size_t bufferSize = 1 << 16;

#ifdef _WIN32
// A file in the user's temporary folder that Windows deletes when its handle is closed,
// also when the process is ended.
std::FILE *openTemporary()
{
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    // GetTempFileNameW creates the file under a unique name, so every later failure has to remove
    // it again.
    if (!GetTempPathW(MAX_PATH + 1, folder) || !GetTempFileNameW(folder, L"vyt", 0, name))
        return nullptr;
    const HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DeleteFileW(name);
        return nullptr;
    }
    // Once this succeeds, the descriptor owns the handle; closing the descriptor closes the handle
    // too.
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE *file = _fdopen(descriptor, "w+b");
    if (!file)
        _close(descriptor);
    return file;
}
#else
// An unnamed file in the temporary folder ($TMPDIR or /tmp): O_TMPFILE where the file
// system has it, otherwise a file removed from its folder at once.
std::FILE *openTemporary()
{
    const std::string folder = TemporaryFolder::path();
    int descriptor = -1;
#ifdef O_TMPFILE
    // O_TMPFILE makes a file with no name at all. On a file system without it the call fails, and
    // the named fallback below is used.
    descriptor = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    if (descriptor < 0) {
        std::string pattern = folder + "/vyt-dbcompare-XXXXXX";
        // mkstemp fills in the XXXXXX in place, so the unlink below removes the name that was
        // actually created.
        descriptor = mkstemp(pattern.data());
        if (descriptor < 0)
            return nullptr;
        // After the unlink, the file is reachable only through the descriptor.
        unlink(pattern.c_str());
    }
    std::FILE *file = fdopen(descriptor, "w+b");
    if (!file)
        ::close(descriptor);
    return file;
}
#endif

} // namespace

SpoolFile::~SpoolFile()
{
    if (m_file)
        std::fclose(m_file);
}

bool SpoolFile::open(Failure &failure)
{
    // errno is cleared so that a reason left over from earlier calls is not reported for this one.
    errno = 0;
    m_file = openTemporary();
    if (!m_file)
        return failure.set(ExitCode::ReportNotWritten,
                           std::string("no temporary file can be created for the report: ") + std::strerror(errno));
    std::setvbuf(m_file, nullptr, _IOFBF, bufferSize);
    return true;
}

void SpoolFile::clear()
{
    // rewind also clears the stream's error flag. The file is not truncated, so bytes from an
    // earlier round stay past the new data.
    std::rewind(m_file);
    m_writeError = 0;
}

void SpoolFile::put(const void *data, size_t size)
{
    // The reason of the first write that fails is kept: later calls change errno.
    if (size > 0 && std::fwrite(data, 1, size, m_file) != size && m_writeError == 0)
        m_writeError = errno != 0 ? errno : EIO;
}

bool SpoolFile::get(void *data, size_t size)
{
    // A zero size succeeds without touching the stream.
    return size == 0 || std::fread(data, 1, size, m_file) == size;
}

void SpoolFile::putCount(std::uint64_t count)
{
    put(&count, sizeof count);
}

// A length prefix followed by the bytes, which getText() reads back.
void SpoolFile::putText(const std::string &text)
{
    putCount(text.size());
    put(text.data(), text.size());
}

void SpoolFile::putValue(const SqlValue &value)
{
    // One type byte, then the payload for that type; a null has none.
    const auto type = static_cast<unsigned char>(value.type());
    put(&type, 1);
    switch (value.type()) {
    case SqlValue::Type::Null:
        break;
    case SqlValue::Type::Integer: {
        const std::int64_t integer = value.integer();
        put(&integer, sizeof integer);
        break;
    }
    case SqlValue::Type::Real: {
        const double real = value.real();
        put(&real, sizeof real);
        break;
    }
    case SqlValue::Type::Text:
    case SqlValue::Type::Blob:
        putText(value.bytes());
        break;
    }
}

bool SpoolFile::startReading(Failure &failure)
{
    errno = 0;
    // The flush pushes out buffered writes, whose failure would otherwise go unseen.
    const bool flushed = std::fflush(m_file) == 0;
    if (m_writeError == 0 && !flushed)
        m_writeError = errno != 0 ? errno : EIO;
    if (m_writeError != 0 || std::ferror(m_file))
        return failure.set(ExitCode::ReportNotWritten, std::string("the differences cannot be kept in a temporary file: ")
                                                           + std::strerror(m_writeError != 0 ? m_writeError : EIO));
    // Rewinding is required between writing and reading on the same stream.
    std::rewind(m_file);
    return true;
}

bool SpoolFile::getCount(std::uint64_t &count)
{
    return get(&count, sizeof count);
}

bool SpoolFile::getText(std::string &text)
{
    std::uint64_t size = 0;
    if (!getCount(size))
        return false;
    text.resize(static_cast<size_t>(size));
    return get(text.data(), text.size());
}

bool SpoolFile::getValue(SqlValue &value)
{
    unsigned char type = 0;
    if (!get(&type, 1))
        return false;
    switch (static_cast<SqlValue::Type>(type)) {
    case SqlValue::Type::Null:
        value = SqlValue();
        return true;
    case SqlValue::Type::Integer: {
        std::int64_t integer = 0;
        if (!get(&integer, sizeof integer))
            return false;
        value = SqlValue::fromInteger(integer);
        return true;
    }
    case SqlValue::Type::Real: {
        double real = 0;
        if (!get(&real, sizeof real))
            return false;
        value = SqlValue::fromReal(real);
        return true;
    }
    case SqlValue::Type::Text:
    case SqlValue::Type::Blob: {
        std::string bytes;
        if (!getText(bytes))
            return false;
        value = SqlValue::fromBytes(static_cast<SqlValue::Type>(type), std::move(bytes));
        return true;
    }
    }
    // An unknown type byte means the file does not hold a value here.
    return false;
}

bool SpoolFile::readFailed(Failure &failure) const
{
    // ferror tells a read error apart from a file that ended before the expected bytes.
    return failure.set(ExitCode::ReportNotWritten,
                       std::string("a temporary file of the report cannot be read back: ")
                           + (std::ferror(m_file) ? std::strerror(errno) : "it ends early"));
}
