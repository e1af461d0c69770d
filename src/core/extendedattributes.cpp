/*
 * On Linux, gives an open file the extended attributes of the file at a path. readGrowing wraps
 * each pair of size query and read, and names splits the NUL-separated name lists that it returns.
 * carryOver first removes the names the target has that the source lacks. It then writes each
 * source value that differs from the target's. On other systems it returns true and does nothing.
 */
#include "extendedattributes.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/types.h>
#include <sys/xattr.h>
#endif

namespace {
#ifdef Q_OS_LINUX
// Reads a list or value whose size may change between asking and reading; false on failure,
// with errno set. A file system without attributes has none.
template<typename Read>
bool readGrowing(Read read, QByteArray *out)
{
    // Up to eight rounds: a list or value that grows between the size query and the read fails
    // with ERANGE, and the size is asked for again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0) {
            // ENOTSUP counts as success with an empty result, so a file system without attributes
            // yields no names.
            out->clear();
            return errno == ENOTSUP;
        }
        out->resize(int(size));
        const ssize_t got = read(out->data(), size_t(out->size()));
        if (got >= 0) {
            out->resize(int(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}

QList<QByteArray> names(const QByteArray &list)
{
    QList<QByteArray> result = list.split('\0');
    // The list "a\0b\0" splits into "a", "b" and a trailing empty entry, which is dropped here.
    result.removeAll(QByteArray());
    return result;
}
#endif
}

bool ExtendedAttributes::carryOver(const QString &from, int to)
{
#ifdef Q_OS_LINUX
    const QByteArray path = QFile::encodeName(from);
    QByteArray earlierList;
    QByteArray newList;
    if (!readGrowing([&](char *buf, size_t size) { return ::listxattr(path.constData(), buf, size); }, &earlierList)
        || !readGrowing([&](char *buf, size_t size) { return ::flistxattr(to, buf, size); }, &newList))
        return false;
    const QList<QByteArray> earlier = names(earlierList);
    // Names only the new file has, such as an ACL taken from its folder, go before any value is
    // set.
    for (const QByteArray &name : names(newList)) {
        if (!earlier.contains(name) && ::fremovexattr(to, name.constData()) != 0)
            return false;
    }
    for (const QByteArray &name : earlier) {
        QByteArray value;
        if (!readGrowing([&](char *buf, size_t size) { return ::getxattr(path.constData(), name.constData(), buf, size); },
                         &value))
            return false;
        QByteArray present;
        const bool same =
            readGrowing([&](char *buf, size_t size) { return ::fgetxattr(to, name.constData(), buf, size); }, &present)
            && present == value;
        // A value already equal is not written, so an equal label the process may not set causes
        // no failure.
        if (!same && ::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
            return false;
    }
    return true;
#else
    Q_UNUSED(from)
    Q_UNUSED(to)
    return true;
#endif
}
