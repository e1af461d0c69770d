// Logs through the program's logger and exits:
//   logchild <text>                          writes one debug line;
//   logchild --fatal <text> [threads lines]  writes a debug line, lets each of the threads
//                                            log that many lines, then ends with a fatal message;
//   logchild --flood <threads> <lines> <length>
//                                            each thread logs that many lines of about that
//                                            length at once; prints on standard output by how
//                                            much the peak resident memory grew meanwhile.
// The lines of the threads read "line <thread> <number> <padding>".
#include "appstartup.h"
#include "globalutility.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <sys/resource.h>

#include <cstdio>

namespace {
void logFromThreads(int threadCount, int lines, int length)
{
    const QString padding(length, QLatin1Char('x'));
    QList<QThread *> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads << QThread::create([t, lines, padding] {
            for (int i = 0; i < lines; ++i)
                qDebug("line %d %d %s", t, i, qPrintable(padding));
        });
        threads.last()->start();
    }
    for (QThread *thread : qAsConst(threads)) {
        thread->wait();
        delete thread;
    }
}

long peakRssKb()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
}

int main(int argc, char *argv[])
{
    AppStartup::setIdentity();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    GlobalUtility::setupAppDataLocation();
    GlobalUtility::instance()->installMessageHandler();
    if (args.value(1) == QLatin1String("--fatal")) {
        qDebug() << "before fatal";
        logFromThreads(args.value(3).toInt(), args.value(4).toInt(), 0);
        qFatal("%s", qPrintable(args.value(2)));
    }
    if (args.value(1) == QLatin1String("--flood")) {
        const long before = peakRssKb();
        logFromThreads(args.value(2).toInt(), args.value(3).toInt(), args.value(4).toInt());
        printf("peak_growth_kb=%ld\n", peakRssKb() - before);
        return 0;
    }
    qDebug() << args.value(1);
    return 0;
}
