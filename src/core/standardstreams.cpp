#include "standardstreams.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void StandardStreams::fillClosed()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lower numbers are open by now, so this one is the lowest free number and the
        // new file takes it; moved there all the same should it not.
        int opened;
        do
            opened = ::open("/dev/null", O_RDWR);
        while (opened < 0 && errno == EINTR);
        if (opened < 0 || opened == fd)
            continue;
        ::dup2(opened, fd);
        ::close(opened);
    }
}

#else

void StandardStreams::fillClosed()
{
}

#endif
