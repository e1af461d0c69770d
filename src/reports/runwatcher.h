#pragma once

#include <QFutureWatcher>

// The watcher of a report run. A paused future keeps its reports back until it is resumed,
// its end among them; a run whose last files end while it is paused has nothing left to
// resume, so this watcher lets the held reports through itself, in their order, once that
// end has come: the run then ends as any run does. Resuming it starts no file, since every
// file of an ended run has been taken.
class RunWatcher : public QFutureWatcher<bool>
{
public:
    using QFutureWatcher<bool>::QFutureWatcher;

protected:
    bool event(QEvent *event) override;

private:
    bool m_releaseQueued = false;
};
