#include "openfilelimit.h"

#include <algorithm>

#ifdef _WIN32
#include <stdio.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#endif

namespace {

#ifdef _WIN32
// Standard input, output and error; the program opens no other stream before it asks.
constexpr size_t streamsInUse = 3;
#else
// Beyond this many a limit is as good as none, and descriptors are not counted further.
constexpr rlim_t largeLimit = 65536;
#endif

} // namespace

size_t OpenFileLimit::filesLeft()
{
#ifdef _WIN32
    constexpr int mostStreams = 8192;
    if (_getmaxstdio() < mostStreams)
        _setmaxstdio(mostStreams);
    const size_t limit = static_cast<size_t>(std::max(_getmaxstdio(), 0));
    return limit > streamsInUse ? limit - streamsInUse : 0;
#else
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    const rlim_t files = limit.rlim_cur == RLIM_INFINITY ? largeLimit : std::min(limit.rlim_cur, largeLimit);
    size_t open = 0;
    for (rlim_t descriptor = 0; descriptor < files; ++descriptor) {
        if (fcntl(static_cast<int>(descriptor), F_GETFD) != -1)
            ++open;
    }
    return static_cast<size_t>(files) - open;
#endif
}
