// Logs through the program's logger and exits:
//   logchild <text>                          writes one debug line;
//   logchild --fatal <text> [threads lines]  writes a debug line, lets each of the threads
//                                            log that many lines, then ends with a fatal message;
//   logchild --flood <threads> <lines> <length>
//                                            each thread logs that many lines of about that
//                                            length at once; prints on standard output how many
//                                            of them the logger held at most at one time.
// The lines of the threads read "line <thread> <number> <padding>".
#include "appstartup.h"
#include "globalutility.h"
#include "pelkologger.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace {
// Lines of the threads whose logging call has returned, and lines that the logger has
// passed on to the console: the difference is what the logger holds, whatever the
// allocator of the build makes of it in memory.
std::atomic<int> accepted{0};
std::atomic<int> passedOn{0};
std::atomic<int> mostHeld{0};
QtMessageHandler console = nullptr;

// Between the logger and Qt's default handler, which writes to standard error.
void countPassedOn(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    if (console)
        console(type, context, msg);
    if (msg.startsWith(QLatin1String("line ")))
        passedOn.fetch_add(1);
}

void noteHeld()
{
    const int held = accepted.fetch_add(1) + 1 - passedOn.load();
    int most = mostHeld.load();
    while (held > most && !mostHeld.compare_exchange_weak(most, held)) {
    }
}

void logFromThreads(int threadCount, int lines, int length, bool count)
{
    const QString padding(length, QLatin1Char('x'));
    QList<QThread *> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads << QThread::create([t, lines, padding, count] {
            for (int i = 0; i < lines; ++i) {
                qDebug("line %d %d %s", t, i, qPrintable(padding));
                if (count)
                    noteHeld();
            }
        });
        threads.last()->start();
    }
    for (QThread *thread : qAsConst(threads)) {
        thread->wait();
        delete thread;
    }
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
        logFromThreads(args.value(3).toInt(), args.value(4).toInt(), 0, false);
        qFatal("%s", qPrintable(args.value(2)));
    }
    if (args.value(1) == QLatin1String("--flood")) {
        console = PelkoLogger::setDefaultOutput(&countPassedOn);
        logFromThreads(args.value(2).toInt(), args.value(3).toInt(), args.value(4).toInt(), true);
        printf("most_held_lines=%d\n", mostHeld.load());
        return 0;
    }
    qDebug() << args.value(1);
    return 0;
}
