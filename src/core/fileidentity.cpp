#include "fileidentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
// As many links as the system follows before it gives up on a path.
const int kMaxLinks = 40;

// The identity of an existing file, through its path with symbolic links followed; false
// when the path names no file that can be looked at.
struct Identity {
    quint64 device = 0;
    quint64 file = 0;
};

bool identityOf(const QString &path, Identity *identity)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    identity->device = quint64(st.st_dev);
    identity->file = quint64(st.st_ino);
    return true;
#else
    // Opened for no access at all, which neither a running program nor a file held by
    // another refuses; folders need the backup flag.
    const HANDLE handle = ::CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), 0,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    if (!known)
        return false;
    identity->device = quint64(info.dwVolumeSerialNumber);
    identity->file = (quint64(info.nFileIndexHigh) << 32) | quint64(info.nFileIndexLow);
    return true;
#endif
}

bool samePath(const QString &first, const QString &second)
{
#ifdef Q_OS_WIN
    return first.compare(second, Qt::CaseInsensitive) == 0;
#else
    return first == second;
#endif
}
}

QString FileIdentity::resolvedPath(const QString &path)
{
    if (path.isEmpty())
        return QString();
    QString resolved = QFileInfo(path).absoluteFilePath();
    for (int links = 0; links < kMaxLinks && QFileInfo(resolved).isSymLink(); ++links)
        resolved = QFileInfo(resolved).symLinkTarget();
    const QFileInfo info(QDir::cleanPath(resolved));
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.filePath() : QDir(folder).filePath(info.fileName());
}

bool FileIdentity::same(const QString &first, const QString &second)
{
    if (first.isEmpty() || second.isEmpty())
        return false;
    Identity a;
    Identity b;
    const bool firstExists = identityOf(first, &a);
    const bool secondExists = identityOf(second, &b);
    if (firstExists && secondExists)
        return a.device == b.device && a.file == b.file;
    if (firstExists || secondExists) {
        // An existing file is not one that does not exist, unless its identity could not
        // be read (on Windows, say): then its path decides.
        if (QFileInfo::exists(first) != QFileInfo::exists(second))
            return false;
    }
    return samePath(resolvedPath(first), resolvedPath(second));
}
