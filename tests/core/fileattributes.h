#pragma once

#include <QFile>
#include <QMap>
#include <QString>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>

// A file's mode, owner and inode, for the tests of writers that must keep the mode, owner and
// extended attributes of the file they replace; the unprivileged user "nobody" to give such
// files to; and the extended attributes themselves, an ACL among them.
struct FileAttributes
{
    uint mode = 0;
    uint uid = 0;
    uint gid = 0;
    quint64 inode = 0;

    static FileAttributes of(const QString &path)
    {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return {};
        return {uint(st.st_mode & 07777), uint(st.st_uid), uint(st.st_gid), quint64(st.st_ino)};
    }
    static bool set(const QString &path, uint mode, uint uid, uint gid)
    {
        const QByteArray name = QFile::encodeName(path);
        return ::chown(name.constData(), uid, gid) == 0 && ::chmod(name.constData(), mode) == 0;
    }
    // Mode and owner as one text, so that a comparison shows both.
    QString text() const
    {
        return QStringLiteral("mode %1 owner %2:%3").arg(mode, 4, 8, QLatin1Char('0')).arg(uid).arg(gid);
    }

    // The extended attributes of a file, an ACL among them, by name.
    static QMap<QByteArray, QByteArray> extended(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        QByteArray names(4096, '\0');
        const ssize_t size = ::listxattr(name.constData(), names.data(), size_t(names.size()));
        QMap<QByteArray, QByteArray> values;
        for (const QByteArray &key : names.left(size < 0 ? 0 : int(size)).split('\0')) {
            if (key.isEmpty())
                continue;
            QByteArray value(4096, '\0');
            const ssize_t length = ::getxattr(name.constData(), key.constData(), value.data(), size_t(value.size()));
            values.insert(key, value.left(length < 0 ? 0 : int(length)));
        }
        return values;
    }
    // The access ACL user::rw-, user:<uid>:rw-, group::---, mask::rw-, other::--- in the
    // kernel's form of the attribute system.posix_acl_access.
    static bool setAcl(const QString &path, uint uid)
    {
        struct Entry {
            std::uint16_t tag;
            std::uint16_t perm;
            std::uint32_t id;
        };
        const std::uint32_t none = 0xffffffff;
        const Entry entries[] = {{0x01, 6, none}, {0x02, 6, uid}, {0x04, 0, none}, {0x10, 6, none}, {0x20, 0, none}};
        QByteArray acl;
        const std::uint32_t version = 2;
        acl.append(reinterpret_cast<const char *>(&version), sizeof(version));
        acl.append(reinterpret_cast<const char *>(entries), sizeof(entries));
        return ::setxattr(QFile::encodeName(path).constData(), "system.posix_acl_access", acl.constData(),
                          size_t(acl.size()), 0)
            == 0;
    }
    // A file capability (CAP_NET_BIND_SERVICE, permitted and effective) in the kernel's form
    // of the attribute security.capability, revision 2.
    static bool setCapability(const QString &path)
    {
        const std::uint32_t data[5] = {0x02000001, 1u << 10, 0, 0, 0};
        return setAttribute(path, "security.capability",
                            QByteArray(reinterpret_cast<const char *>(data), int(sizeof(data))));
    }
    static bool setAttribute(const QString &path, const char *name, const QByteArray &value)
    {
        return ::setxattr(QFile::encodeName(path).constData(), name, value.constData(), size_t(value.size()), 0) == 0;
    }

    // The user "nobody" and its group; uid 0 where there is none.
    struct User
    {
        uint uid = 0;
        uint gid = 0;
        bool valid() const { return uid != 0; }
    };
    static User nobody()
    {
        const struct passwd *pw = ::getpwnam("nobody");
        return pw ? User{uint(pw->pw_uid), uint(pw->pw_gid)} : User{};
    }
};
