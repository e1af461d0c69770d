#pragma once

#include <QIODevice>
#include <QString>

class QFile;

// What the path of a file about to be written names, found out without opening it, so that
// a named pipe or a device is neither waited on nor touched: nothing yet (a new file), a
// regular file (also through symbolic links), or something that is no regular file or a
// path that does not resolve, which is refused with the reason. Of a regular file it also
// tells whether a new file put in its place would lose what a direct write keeps.
class WriteTarget
{
public:
    enum Kind {
        MISSING, // no file of that name (or a symbolic link to none): a new file is made
        REGULAR, // a regular file
        REFUSED, // anything else; error() says why
    };

    static WriteTarget of(const QString &path);

    Kind kind() const { return m_kind; }
    QString error() const { return m_error; }
    // A regular file that only a write in place keeps as it is: it has further names (hard
    // links), or it is a mount point itself (a file bind-mounted onto its name, which nothing
    // can be renamed over). Its mode, owner and extended attributes a replacement can take.
    bool keepInPlace() const { return m_keepInPlace; }

    // Whether the folder that would hold the path's file refuses the process a new file by
    // permission (its mode, ACL or an immutable flag), as opposed to a full disk, a read-only
    // file system or any other fault, for which the writer does not fall back to a write in
    // place.
    static bool folderRefusesNewFile(const QString &path);

    // Opens the regular file that the path names for writing in place, unbuffered and as it
    // is (not emptied). The open cannot block, and what turns out to be no regular file by
    // then is refused. False with the reason in *error.
    static bool openInPlace(QFile &file, const QString &path, QString *error);

private:
    WriteTarget(Kind kind, const QString &error = QString(), bool keepInPlace = false);

    Kind m_kind;
    QString m_error;
    bool m_keepInPlace;
};
