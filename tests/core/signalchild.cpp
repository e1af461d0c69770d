// The program's own start-up (AppStartup::run) around a small main document, for the tests
// that end the program by a signal:
//   signalchild <main document> [options]
// The document reads its options (the work to start) from the application's arguments.
#include "appstartup.h"

#include <QUrl>

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
    const QUrl document = QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1]));
    return AppStartup::run(argc, argv, document);
}
