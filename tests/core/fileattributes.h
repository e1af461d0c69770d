#pragma once

#include <QFile>
#include <QString>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// A file's mode, owner and inode, for the tests of writers that must keep the mode and owner
// of the file they replace; and the unprivileged user "nobody" to give such files to.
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
