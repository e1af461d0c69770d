#include "replacingfile.h"

#include "completewritedevice.h"
#include "extendedattributes.h"
#include "inplacewrite.h"
#include "writetarget.h"

#include <QFile>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

ReplacingFile::ReplacingFile(const QString &path)
    : m_path(path)
{
}

// An uncommitted QSaveFile removes its temporary file when it goes. The closed device
// outlives commit(), so that streams on it may go after it.
ReplacingFile::~ReplacingFile() = default;

namespace {
// The file itself is written unbuffered and without translating line ends: the device in
// front of it translates them as a text file would, and each of its writes reaches the
// disk at once, so that a short count shows where it happens.
const QIODevice::OpenMode fileWrite = QIODevice::WriteOnly | QIODevice::Unbuffered;
}

bool ReplacingFile::open()
{
    m_error.clear();
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("No file name specified");
        return false;
    }
    const WriteTarget target = WriteTarget::of(m_path);
    if (target.kind() == WriteTarget::REFUSED) {
        m_error = target.error();
        return false;
    }
    if (target.keepInPlace())
        return openInPlace();
    auto replacement = std::make_unique<QSaveFile>(m_path);
    if (!replacement->open(fileWrite)) {
        // A folder that refuses a new file by permission may still hold a file that one
        // may write; any other fault (a full disk among them) fails here, the earlier file
        // untouched.
        if (target.kind() == WriteTarget::REGULAR && WriteTarget::folderRefusesNewFile(m_path))
            return openInPlace();
        m_error = replacement->errorString();
        return false;
    }
    if (!takeEarlier(*replacement)) {
        replacement.reset(); // drops the temporary file
        return openInPlace();
    }
    m_replacement = std::move(replacement);
    openDevice(m_replacement.get());
    return true;
}

bool ReplacingFile::openInPlace()
{
    auto inPlace = std::make_unique<InPlaceWrite>(m_path);
    if (!inPlace->open()) {
        m_error = inPlace->errorString();
        return false;
    }
    m_inPlace = std::move(inPlace);
    openDevice(m_inPlace->text());
    return true;
}

void ReplacingFile::openDevice(QFileDevice *file)
{
    m_device = std::make_unique<CompleteWriteDevice>(file);
    m_device->open(QIODevice::WriteOnly | QIODevice::Text);
}

QFileDevice *ReplacingFile::textFile() const
{
    if (m_replacement)
        return m_replacement.get();
    return m_inPlace ? m_inPlace->text() : nullptr;
}

// Gives the replacement the earlier file's owner, extended attributes and mode, in this
// order: a change of owner clears the set-user-ID and set-group-ID bits and file
// capabilities, and setting an ACL may clear the set-group-ID bit. False where the process
// may not give one of them.
bool ReplacingFile::takeEarlier(QFileDevice &replacement) const
{
#ifdef Q_OS_UNIX
    struct stat earlier;
    if (::stat(QFile::encodeName(m_path).constData(), &earlier) != 0)
        return true; // no earlier file: the new one is the process's, as with a direct write
    const int fd = replacement.handle();
    struct stat written;
    if (fd < 0 || ::fstat(fd, &written) != 0)
        return false;
    if ((written.st_uid != earlier.st_uid || written.st_gid != earlier.st_gid)
        && ::fchown(fd, earlier.st_uid, earlier.st_gid) != 0)
        return false;
    return takeEarlierModeAndAttributes(replacement);
#else
    // Windows has no owner to keep, and the replacement takes the earlier file's attributes.
    Q_UNUSED(replacement)
    return true;
#endif
}

// The earlier file's extended attributes and mode, also once the text is written: the
// kernel clears the set-user-ID and set-group-ID bits (for a process without the right to
// keep them) and a file capability (for every process) on the first write to a file.
bool ReplacingFile::takeEarlierModeAndAttributes(QFileDevice &replacement) const
{
#ifdef Q_OS_UNIX
    struct stat earlier;
    if (::stat(QFile::encodeName(m_path).constData(), &earlier) != 0)
        return true;
    const int fd = replacement.handle();
    return fd >= 0 && ExtendedAttributes::carryOver(m_path, fd) && ::fchmod(fd, earlier.st_mode & 07777) == 0;
#else
    Q_UNUSED(replacement)
    return true;
#endif
}

QIODevice *ReplacingFile::device() const
{
    return m_device.get();
}

bool ReplacingFile::commit()
{
    QFileDevice *file = textFile();
    if (!file || !file->isOpen()) {
        m_error = QStringLiteral("the file is not open");
        return false;
    }
    // Closing the device lets a stream on it write out what it still holds. A write that
    // the file took only in part has failed in the device; the file may not know.
    // QSaveFile::commit() does not look at the outcome of the last flush, which its own
    // close() makes: a write that fails only there would still replace the earlier file.
    // So flush first and give up on any error seen so far.
    m_device->close();
    bool written = !m_device->failed() && file->flush() && file->error() == QFileDevice::NoError;
    if (!written)
        m_error = m_device->failed() ? m_device->errorString() : file->errorString();

    bool done = false;
    if (m_replacement) {
        // Before the rename, so that the file never stands under its name without them.
        if (written && !takeEarlierModeAndAttributes(*m_replacement)) {
            written = false;
            m_error = QStringLiteral("Could not give the new file the earlier file's mode and attributes again");
        }
        if (!written)
            m_replacement->cancelWriting();
        done = m_replacement->commit() && written;
        if (!done && m_error.isEmpty())
            m_error = m_replacement->errorString();
    } else {
        // Only a complete text goes into the file; what failed before leaves it as it was.
        done = written && m_inPlace->commit();
        if (!done && m_error.isEmpty())
            m_error = m_inPlace->errorString();
    }
    return done;
}

QString ReplacingFile::errorString() const
{
    return m_error;
}
