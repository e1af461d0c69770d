#include "inplacewrite.h"

#include "writetarget.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace {
QString noSpace()
{
#ifdef Q_OS_UNIX
    return QString::fromLocal8Bit(std::strerror(ENOSPC));
#else
    return QStringLiteral("No space left on device");
#endif
}

// The system's temporary folder. QDir::tempPath() is empty where TMPDIR names a folder that
// does not exist; the system's own folder is taken then, as other programs take it, and
// where that is missing too, the folder that TMPDIR names is the reason.
QString temporaryFolder(QString *error)
{
    const QString folder = QDir::tempPath();
    if (!folder.isEmpty())
        return folder;
#ifdef Q_OS_UNIX
    const QString system = QStringLiteral("/tmp");
    if (QFileInfo(system).isDir())
        return system;
#endif
    *error = QStringLiteral("The temporary folder %1 does not exist").arg(qEnvironmentVariable("TMPDIR"));
    return QString();
}
}

InPlaceWrite::InPlaceWrite(const QString &path)
    : m_path(path)
{
}

InPlaceWrite::~InPlaceWrite() = default;

bool InPlaceWrite::open()
{
    m_error.clear();
    return WriteTarget::openInPlace(m_target, m_path, &m_error) && openText();
}

// In the system's temporary folder: the target's own folder may take no new file, and the
// target's disk needs its room for the copy. Without a name where the system allows that,
// so that nothing is left behind by a crash.
bool InPlaceWrite::openText()
{
    const QIODevice::OpenMode mode = QIODevice::ReadWrite | QIODevice::Unbuffered;
    const QString folder = temporaryFolder(&m_error);
    if (folder.isEmpty())
        return false;
#ifdef Q_OS_LINUX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        auto file = std::make_unique<QFile>();
        if (file->open(fd, mode, QFileDevice::AutoCloseHandle)) {
            m_text = std::move(file);
            return true;
        }
        ::close(fd);
    }
#endif
    auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/pelko-export-XXXXXX"));
    if (!file->open()) {
        m_error = file->errorString();
        return false;
    }
    m_text = std::move(file);
    return true;
}

bool InPlaceWrite::commit()
{
    if (!m_text || !m_target.isOpen()) {
        m_error = QStringLiteral("the file is not open");
        return false;
    }
    const qint64 size = m_text->size();
    const bool done = reserve(size) && copy(size);
    m_target.close();
    m_text.reset();
    return done;
}

// The blocks the text needs are taken on the target before any of it is overwritten; where
// the file system cannot reserve them, its free space is checked instead.
bool InPlaceWrite::reserve(qint64 size)
{
#ifdef Q_OS_UNIX
    const int fd = m_target.handle();
#ifdef Q_OS_LINUX
    if (size > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) == 0)
        return true;
    if (size > 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
#endif
    struct stat st;
    struct statvfs fs;
    if (::fstat(fd, &st) != 0 || ::fstatvfs(fd, &fs) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const qint64 needed = size - qint64(st.st_blocks) * 512;
    const qint64 available = qint64(fs.f_bavail) * qint64(fs.f_frsize);
#else
    const qint64 needed = size - m_target.size();
    const qint64 available = QStorageInfo(m_path).bytesAvailable();
#endif
    if (needed > 0 && needed > available) {
        m_error = noSpace();
        return false;
    }
    return true;
}

bool InPlaceWrite::copy(qint64 size)
{
    QByteArray buffer;
    if (!m_text->seek(0) || !m_target.seek(0)) {
        m_error = m_text->errorString();
        return false;
    }
    for (qint64 done = 0; done < size;) {
        buffer = m_text->read(qMin<qint64>(size - done, 1 << 16));
        if (buffer.isEmpty()) {
            m_error = m_text->errorString();
            return false;
        }
        if (m_target.write(buffer) != buffer.size()) {
            m_error = m_target.errorString();
            return false;
        }
        done += buffer.size();
    }
    if (!m_target.resize(size) || !m_target.flush()) {
        m_error = m_target.errorString();
        return false;
    }
#ifdef Q_OS_UNIX
    if (::fdatasync(m_target.handle()) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
#endif
    return true;
}
