// Preloaded into a child process (LD_PRELOAD), makes it see a file system without unnamed
// files: opening with O_TMPFILE fails with EOPNOTSUPP, as on a network share or vfat, so
// that a file written to replace another goes under a temporary name beside it. Every other
// open goes through unchanged.
#undef _FORTIFY_SOURCE
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif

#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>

namespace {
using OpenFunction = int (*)(const char *, int, ...);

bool isUnnamed(int flags)
{
    return (flags & O_TMPFILE) == O_TMPFILE;
}

int forward(const char *name, const char *path, int flags, va_list args)
{
    static_assert(sizeof(mode_t) <= sizeof(unsigned int), "mode_t is passed as an unsigned int");
    const mode_t mode = (flags & O_CREAT) || isUnnamed(flags) ? static_cast<mode_t>(va_arg(args, unsigned int)) : 0;
    if (isUnnamed(flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const auto next = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, name));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    return next(path, flags, mode);
}
}

extern "C" int open64(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int result = forward("open64", path, flags, args);
    va_end(args);
    return result;
}

// The same function on 64-bit systems, under its other name.
extern "C" int open(const char *path, int flags, ...) __attribute__((alias("open64")));
