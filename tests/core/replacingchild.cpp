// Writes a text through ReplacingFile, so that the tests can run the writer as a user other
// than the one that runs them:
//   replacingchild <path> <text> [times]
// writes <text> that many times (once by default), each time a write of its own.
// Exit code 0 once the file is committed, 1 when it does not open, 2 when the commit fails;
// on a failure the writer's reason goes to standard output.
#include "replacingfile.h"

#include <QIODevice>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc != 3 && argc != 4)
        return 3;
    const int times = argc == 4 ? std::atoi(argv[3]) : 1;
    ReplacingFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open()) {
        std::printf("%s\n", qPrintable(file.errorString()));
        return 1;
    }
    for (int i = 0; i < times; ++i)
        file.device()->write(argv[2]);
    if (!file.commit()) {
        std::printf("%s\n", qPrintable(file.errorString()));
        return 2;
    }
    return 0;
}
