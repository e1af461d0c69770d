#include "writetarget.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/sysmacros.h>
#endif
#ifdef Q_OS_WIN
// Qt's switch for QFileInfo to look at a file's ACL on NTFS.
extern Q_CORE_EXPORT int qt_ntfs_permission_lookup;
#endif

WriteTarget::WriteTarget(Kind kind, const QString &error, bool keepInPlace)
    : m_kind(kind)
    , m_error(error)
    , m_keepInPlace(keepInPlace)
{
}

namespace {
QString notRegular(const char *what)
{
    return QStringLiteral("Is %1, not a regular file").arg(QLatin1String(what));
}

#ifdef Q_OS_UNIX
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString refusal(mode_t mode)
{
    if (S_ISDIR(mode))
        return notRegular("a folder");
    if (S_ISFIFO(mode))
        return notRegular("a named pipe");
    if (S_ISSOCK(mode))
        return notRegular("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return notRegular("a device");
    return QStringLiteral("Is not a regular file");
}

// A file with a mount of its own on it lies on another device than its folder; the only
// sign of it where the system does not tell mount points apart.
bool differsFromFolder(const QString &path, dev_t device)
{
    const QString folder = QFileInfo(QFileInfo(path).canonicalFilePath()).path();
    struct stat st;
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 && st.st_dev != device;
}
#endif

}

WriteTarget WriteTarget::of(const QString &path)
{
#if defined(Q_OS_UNIX)
    // Looked at through its path only (following symbolic links), never opened.
    const QByteArray name = QFile::encodeName(path);
#if defined(Q_OS_LINUX)
    struct statx st;
    if (::statx(AT_FDCWD, name.constData(), AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_NLINK, &st) != 0)
        return errno == ENOENT ? WriteTarget(MISSING) : WriteTarget(REFUSED, systemError(errno));
    if (!S_ISREG(st.stx_mode))
        return WriteTarget(REFUSED, refusal(st.stx_mode));
    const bool mountPoint = (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        ? (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0
        : differsFromFolder(path, makedev(st.stx_dev_major, st.stx_dev_minor));
    return WriteTarget(REGULAR, QString(), st.stx_nlink > 1 || mountPoint);
#else
    struct stat st;
    if (::stat(name.constData(), &st) != 0)
        return errno == ENOENT ? WriteTarget(MISSING) : WriteTarget(REFUSED, systemError(errno));
    if (!S_ISREG(st.st_mode))
        return WriteTarget(REFUSED, refusal(st.st_mode));
    return WriteTarget(REGULAR, QString(), st.st_nlink > 1 || differsFromFolder(path, st.st_dev));
#endif
#else
    // Windows names its pipes and devices \\.\pipe\..., \\.\COM1 and so on.
    if (path.startsWith(QLatin1String("\\\\.\\")) || path.startsWith(QLatin1String("//./")))
        return WriteTarget(REFUSED, notRegular("a device"));
    const QFileInfo info(path);
    if (!info.exists())
        return WriteTarget(MISSING);
    if (info.isDir())
        return WriteTarget(REFUSED, notRegular("a folder"));
    if (!info.isFile())
        return WriteTarget(REFUSED, QStringLiteral("Is not a regular file"));
    return WriteTarget(REGULAR);
#endif
}

bool WriteTarget::folderRefusesNewFile(const QString &path)
{
    const QFileInfo resolved(QFileInfo(path).canonicalFilePath());
    const QString folder = resolved.filePath().isEmpty() ? QFileInfo(path).absolutePath() : resolved.absolutePath();
#ifdef Q_OS_UNIX
    // With the effective user's rights, as an open would be checked.
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return false;
    return errno == EACCES || errno == EPERM;
#else
    // The folder's ACL, not only its read-only flag.
    ++qt_ntfs_permission_lookup;
    const bool writable = QFileInfo(folder).isWritable();
    --qt_ntfs_permission_lookup;
    return !writable;
#endif
}

bool WriteTarget::openInPlace(QFile &file, const QString &path, QString *error)
{
#ifdef Q_OS_UNIX
    // Without waiting for a reader, should a pipe have taken the name meanwhile, and without
    // making a terminal the controlling one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = systemError(errno);
        return false;
    }
    struct stat st;
    QString failure;
    if (::fstat(fd, &st) != 0)
        failure = systemError(errno);
    else if (!S_ISREG(st.st_mode))
        failure = refusal(st.st_mode);
    else if (::fcntl(fd, F_SETFL, 0) != 0)
        failure = systemError(errno);
    else if (file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return true;
    else
        failure = file.errorString();
    ::close(fd);
    *error = failure;
    return false;
#else
    // Read and write, as write only would empty it.
    file.setFileName(path);
    if (file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return true;
    *error = file.errorString();
    return false;
#endif
}
