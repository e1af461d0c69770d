// Preloaded into the comparison program by the test of a failed write: another program
// frees room in the full temporary folder ($TMPDIR) just before a stream whose write failed
// for want of it is flushed, so that the flush itself goes through and only the write that
// failed before can tell why. Room is freed by removing the filler, "$TMPDIR/.filler".
// Everything else goes on to the C library unchanged.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

extern "C" int fflush(FILE *stream)
{
    using Flush = int (*)(FILE *);
    static const Flush realFlush = reinterpret_cast<Flush>(dlsym(RTLD_NEXT, "fflush"));
    if (stream && ferror(stream)) {
        const char *folder = getenv("TMPDIR");
        unlink((std::string(folder ? folder : "/tmp") + "/.filler").c_str());
    }
    return realFlush(stream);
}
