#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// A folder on a small file system of its own that the test can fill up, so that writes
// into it really fail with "No space left on device". The file system is mounted in a
// private mount namespace of the calling thread (threads it starts later share it), so
// neither the machine nor other tests see it; that needs the right to mount, as root has
// it. Where mounting is not permitted, isMounted() is false and reason() says why. The size
// is the tmpfs option's ("64k", "8m").
class FullFolder
{
public:
    explicit FullFolder(const char *size = "64k")
    {
#ifdef Q_OS_LINUX
        if (!m_dir.isValid()) {
            m_reason = QStringLiteral("no temporary folder");
            return;
        }
        if (!privateMounts())
            return;
        const QByteArray path = QFile::encodeName(m_dir.path());
        const QByteArray options = QByteArray("size=") + size;
        if (::mount("tmpfs", path.constData(), "tmpfs", MS_NOSUID, options.constData()) != 0) {
            m_reason = QStringLiteral("mounting a tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
#else
        Q_UNUSED(size)
        m_reason = QStringLiteral("a file system of its own is made on Linux only");
#endif
    }
    ~FullFolder()
    {
#ifdef Q_OS_LINUX
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
#endif
    }
    FullFolder(const FullFolder &) = delete;
    FullFolder &operator=(const FullFolder &) = delete;

    bool isMounted() const { return m_mounted; }
    QString reason() const { return m_reason; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Takes the space that is left with a filler file; true once a write has failed for
    // want of space. With spare bytes the filler then gives that much back, so that a
    // larger write fits only in part.
    bool fill(qint64 spare = 0) const
    {
        QFile filler(m_dir.filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'f');
        for (int i = 0; i < 1024; ++i) {
            if (filler.write(block) != block.size())
                return spare == 0 || filler.resize(filler.size() - spare);
        }
        return false;
    }

    // Takes every file the file system has left (its inodes) with empty files in a folder of
    // their own, so that no new file can be made while the blocks stay free; true once a file
    // could not be made for want of room.
    bool fillInodes() const
    {
#ifdef Q_OS_LINUX
        const QByteArray folder = QFile::encodeName(m_dir.filePath(QStringLiteral(".inodes")));
        if (::mkdir(folder.constData(), 0700) != 0)
            return errno == ENOSPC;
        for (int i = 0; i < 100000; ++i) {
            const int fd = ::open((folder + '/' + QByteArray::number(i)).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd < 0)
                return errno == ENOSPC;
            ::close(fd);
        }
#endif
        return false;
    }

    // The names in the folder, the filler left out.
    QStringList entries() const
    {
        QStringList names = QDir(m_dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral(".filler"));
        return names;
    }

    // Once per process: the calling thread gets a mount namespace of its own whose mounts do
    // not spread back to the machine's. Empty when it has one, else why not.
    static QString privateMountNamespace()
    {
#ifdef Q_OS_LINUX
        static const QString failure = [] {
            if (::unshare(CLONE_NEWNS) != 0)
                return QStringLiteral("no mount namespace: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return QStringLiteral("mounts not private: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return QString();
        }();
        return failure;
#else
        return QStringLiteral("mount namespaces are Linux's");
#endif
    }

private:
    bool privateMounts()
    {
        m_reason = privateMountNamespace();
        return m_reason.isEmpty();
    }

    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_reason;
};
