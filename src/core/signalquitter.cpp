#include "signalquitter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = int(sizeof(kSignals) / sizeof(kSignals[0]));

// The pipe between the handler and the notifier. Made once and never closed, so that a
// handler that runs at any time, even after the watcher has gone, writes to this pipe and to
// no other file that might have taken its number.
int s_pipe[2] = {-1, -1};
struct sigaction s_previous[kSignalCount];

bool makePipe()
{
    if (s_pipe[0] >= 0)
        return true;
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    for (const int fd : fds) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    s_pipe[0] = fds[0];
    s_pipe[1] = fds[1];
    return true;
}

// Async-signal-safe: one write, errno kept. A full pipe drops the byte; the ones already in
// it quit the loop all the same.
extern "C" void onQuitSignal(int signal)
{
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    const ssize_t written = ::write(s_pipe[1], &number, 1);
    Q_UNUSED(written)
    errno = savedErrno;
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    }
    return "signal";
}
}

SignalQuitter::SignalQuitter(QObject *parent)
    : QObject(parent)
{
    if (!makePipe()) {
        qDebug() << "[SignalQuitter]" << "(constructor)" << "ERROR: no pipe for the signals:" << qt_error_string(errno);
        return;
    }
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalQuitter::readSignals);

    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // System calls that the signal interrupts on other threads go on rather than fail.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &action, &s_previous[i]);
}

SignalQuitter::~SignalQuitter()
{
    if (!m_notifier)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &s_previous[i], nullptr);
}

void SignalQuitter::ignoreClosedConsole()
{
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

void SignalQuitter::readSignals()
{
    unsigned char numbers[64];
    ssize_t n;
    while ((n = ::read(s_pipe[0], numbers, sizeof(numbers))) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            qDebug() << "[SignalQuitter]" << "(readSignals)" << "quitting on" << signalName(numbers[i]);
    }
    QCoreApplication::quit();
}

#else

SignalQuitter::SignalQuitter(QObject *parent)
    : QObject(parent)
{
}

SignalQuitter::~SignalQuitter() = default;

void SignalQuitter::ignoreClosedConsole()
{
}

void SignalQuitter::readSignals()
{
}

#endif
