#pragma once

#include <QObject>

class QSocketNotifier;

// Ends the program on SIGTERM, SIGINT and SIGHUP (logout, kill, Ctrl+C) the way closing its
// window does: the signal quits the event loop, so that the shutdown that follows the loop
// runs (report processing cancelled and waited for, objects destroyed, log and settings
// written) instead of the process ending on the spot.
//
// The signal handler only writes the signal's number into a pipe; a socket notifier on the
// thread that creates the watcher reads it and calls QCoreApplication::quit(). A signal that
// arrives while the program is already quitting changes nothing. One watcher at a time; it
// hands the signals back to their earlier handlers when it is destroyed. On other platforms
// than Unix it does nothing.
class SignalQuitter : public QObject
{
    Q_OBJECT

public:
    explicit SignalQuitter(QObject *parent = nullptr);
    ~SignalQuitter() override;

    // True when the handlers are installed and watched.
    bool isWatching() const { return m_notifier != nullptr; }

    // Standard error only copies the log to a console; a console that goes away (a pipe
    // whose reader has ended, as in "PELKO_Tools 2>&1 | head -1") must not end the program.
    // SIGPIPE is ignored from here on, so a write to it fails instead (EPIPE) and the log
    // file still gets every line. Programs started through QProcess get the default back.
    static void ignoreClosedConsole();

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
};
