// Preloaded into the comparison program by its full-folder tests: another program
// that fills the temporary folder ($TMPDIR) just while libxlsxwriter puts the workbook
// together, which is when libxlsxwriter writes its parts unchecked.
// - VYT_TEST_FILL_AT_CLOSE=<bytes>: as the workbook is closed, a filler file takes all the
//   room that is left and gives that many bytes back; it stays.
// - VYT_TEST_GAP_AT_CLOSE=<first>:<last>: the filler takes all the room at the first of
//   libxlsxwriter's writes into the folder during the close and is removed again at the
//   last, so that the writes between are lost and the part goes on after a gap.
// The filler is "$TMPDIR/.filler". Everything else goes on to the libraries unchanged.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

struct lxw_workbook;

namespace {

bool closing = false;
long writes = 0;
long gapFirst = -1;
long gapLast = -1;

std::string fillerPath()
{
    const char *folder = getenv("TMPDIR");
    return std::string(folder ? folder : "/tmp") + "/.filler";
}

// Takes all the room that is left, then gives the spare bytes back.
void fill(long spare)
{
    const int file = open(fillerPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (file < 0)
        return;
    static char block[65536];
    for (size_t size = sizeof block; size > 0; size /= 2) {
        while (write(file, block, size) == static_cast<ssize_t>(size)) {
        }
    }
    struct stat info;
    if (spare > 0 && fstat(file, &info) == 0)
        (void)ftruncate(file, info.st_size > spare ? info.st_size - spare : 0);
    close(file);
}

// Whether the stream writes into the temporary folder's file system.
bool inTemporaryFolder(FILE *stream)
{
    struct stat file;
    struct stat folder;
    const char *path = getenv("TMPDIR");
    return fstat(fileno(stream), &file) == 0 && stat(path ? path : "/tmp", &folder) == 0 && file.st_dev == folder.st_dev;
}

} // namespace

extern "C" int workbook_close(lxw_workbook *workbook)
{
    using Close = int (*)(lxw_workbook *);
    static const Close realClose = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "workbook_close"));
    if (const char *spare = getenv("VYT_TEST_FILL_AT_CLOSE"))
        fill(atol(spare));
    if (const char *gap = getenv("VYT_TEST_GAP_AT_CLOSE"))
        sscanf(gap, "%ld:%ld", &gapFirst, &gapLast);
    closing = true;
    const int result = realClose(workbook);
    closing = false;
    return result;
}

extern "C" size_t fwrite(const void *data, size_t size, size_t count, FILE *stream)
{
    using Write = size_t (*)(const void *, size_t, size_t, FILE *);
    static const Write realWrite = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "fwrite"));
    if (closing && gapFirst >= 0 && inTemporaryFolder(stream)) {
        ++writes;
        if (writes == gapFirst)
            fill(0);
        else if (writes == gapLast)
            unlink(fillerPath().c_str());
    }
    return realWrite(data, size, count, stream);
}
