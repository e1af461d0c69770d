// Preloaded into a child process by the tests (see nounnamedfiles.h): a file system without
// unnamed files, such as vfat or a network share, where open() with O_TMPFILE fails with
// EOPNOTSUPP, so that a file written to replace another goes under a temporary name beside
// it. Every other open() goes on to the C library unchanged.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>

namespace {

using OpenAtFunction = int (*)(int, const char *, int, ...);

bool unnamed(int flags)
{
    return (flags & O_TMPFILE) == O_TMPFILE;
}

int openAt(int folder, const char *path, int flags, mode_t mode)
{
    if (unnamed(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return reinterpret_cast<OpenAtFunction>(dlsym(RTLD_NEXT, "openat"))(folder, path, flags, mode);
}

} // namespace

// The mode argument, present when the flags create a file.
#define MODE_ARGUMENT(flags)                                      \
    mode_t mode = 0;                                              \
    if (((flags) & O_CREAT) || unnamed(flags)) {                  \
        va_list arguments;                                        \
        va_start(arguments, flags);                               \
        mode = static_cast<mode_t>(va_arg(arguments, int));                    \
        va_end(arguments);                                        \
    }

extern "C" int open(const char *path, int flags, ...)
{
    MODE_ARGUMENT(flags)
    return openAt(AT_FDCWD, path, flags, mode);
}

extern "C" int open64(const char *path, int flags, ...)
{
    MODE_ARGUMENT(flags)
    return openAt(AT_FDCWD, path, flags, mode);
}

extern "C" int openat(int folder, const char *path, int flags, ...)
{
    MODE_ARGUMENT(flags)
    return openAt(folder, path, flags, mode);
}

extern "C" int openat64(int folder, const char *path, int flags, ...)
{
    MODE_ARGUMENT(flags)
    return openAt(folder, path, flags, mode);
}
