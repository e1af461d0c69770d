#include "replacingfile.h"

#include "completewritedevice.h"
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
        // A folder that takes no new file may still hold a file that one may write.
        if (replacement->error() == QFileDevice::OpenError && target.kind() == WriteTarget::REGULAR)
            return openInPlace();
        m_error = replacement->errorString();
        return false;
    }
    if (!takeEarlierOwnerAndMode(*replacement)) {
        replacement.reset(); // drops the temporary file
        return openInPlace();
    }
    m_file = std::move(replacement);
    openDevice();
    return true;
}

bool ReplacingFile::openInPlace()
{
    auto file = std::make_unique<QFile>();
    if (!WriteTarget::openInPlace(*file, m_path, fileWrite, &m_error))
        return false;
    m_file = std::move(file);
    openDevice();
    return true;
}

void ReplacingFile::openDevice()
{
    m_device = std::make_unique<CompleteWriteDevice>(m_file.get());
    m_device->open(QIODevice::WriteOnly | QIODevice::Text);
}

// Gives the replacement the earlier file's owner and mode, the owner first, as a change of
// owner clears the set-user-ID and set-group-ID bits. False where the process may not.
bool ReplacingFile::takeEarlierOwnerAndMode(QFileDevice &replacement) const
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
    return ::fchmod(fd, earlier.st_mode & 07777) == 0;
#else
    // Windows has no owner to keep, and the replacement takes the earlier file's attributes.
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
    if (!m_file || !m_file->isOpen()) {
        m_error = QStringLiteral("the file is not open");
        return false;
    }
    // Closing the device lets a stream on it write out what it still holds. A write that
    // the file took only in part has failed in the device; the file may not know.
    // QSaveFile::commit() does not look at the outcome of the last flush, which its own
    // close() makes: a write that fails only there would still replace the earlier file.
    // So flush first and give up on any error seen so far.
    m_device->close();
    const bool written = !m_device->failed() && m_file->flush() && m_file->error() == QFileDevice::NoError;
    if (!written)
        m_error = m_device->failed() ? m_device->errorString() : m_file->errorString();

    bool done = false;
    if (auto *save = qobject_cast<QSaveFile *>(m_file.get())) {
        if (!written)
            save->cancelWriting();
        done = save->commit() && written;
    } else {
        m_file->close();
        done = written && m_file->error() == QFileDevice::NoError;
    }
    if (!done && m_error.isEmpty())
        m_error = m_file->errorString();
    return done;
}

QString ReplacingFile::errorString() const
{
    return m_error;
}
