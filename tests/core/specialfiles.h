#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QThread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>

// Names that are no regular files, for the tests of writers that must refuse them: a named
// pipe, a socket, a folder; and a bounded wait for work that may block on opening a pipe.
namespace SpecialFiles {

inline bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// A Unix socket bound to the name; the name stays once the socket is closed.
inline bool makeSocket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct sockaddr_un address {};
    if (name.size() >= int(sizeof(address.sun_path)))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

// Makes the name what the kind says: "fifo" or "fifo with reader" a named pipe, "link to
// fifo" a symbolic link to the named pipe `fifo`, "socket" a socket, "folder" a folder; any
// other kind makes nothing.
inline bool make(const QString &kind, const QString &name, const QString &fifo)
{
    if (kind.contains(QLatin1String("fifo")) && !makeFifo(fifo))
        return false;
    if (kind == QLatin1String("link to fifo"))
        return QFile::link(fifo, name);
    if (kind == QLatin1String("socket"))
        return makeSocket(name);
    if (kind == QLatin1String("folder"))
        return QDir().mkdir(name);
    return true;
}

// A reader of the named pipe that does not wait for a writer; -1 where it cannot open.
inline int openReader(const QString &fifo)
{
    return ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
}

// Runs the work on a thread of its own and waits up to ten seconds for it to end; true when
// it did. Work that still waits then, as a writer waits in the open of a pipe that has no
// reader, is released by giving the pipe a reader, so that a test that fails still ends.
inline bool endsWithoutReader(const std::function<void()> &work, const QString &fifo)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    if (thread->wait(10000))
        return true;
    const int reader = openReader(fifo);
    thread->wait();
    if (reader >= 0)
        ::close(reader);
    return false;
}

} // namespace SpecialFiles
