#pragma once

#include <QQueue>

#include <functional>

// Keeps the requests of a worker object in order. The long runs of a worker process their
// thread's pending events after every item, so that a queued stop request can land; a
// second request delivered there would otherwise run inside the first one. Such a request
// is held back and run after the current one has returned. A stop request stops the run
// that is under way and drops every request held back behind it; the dropped requests are
// told so and never run.
class SerialRequests
{
public:
    // Runs the job now and then every job held back meanwhile; returns the job's result.
    // Inside a running job, the job is held back and false is returned; `dropped` is called
    // instead of the job when a stop request drops it.
    bool submit(std::function<bool()> job, std::function<void()> dropped = {});

    // Called by a job when it starts: clears a stop request left from before it.
    void beginRun() { m_stop = false; }
    void requestStop();
    bool stopRequested() const { return m_stop; }
    void clearStop() { m_stop = false; }

private:
    struct Pending {
        std::function<bool()> job;
        std::function<void()> dropped;
    };

    bool m_stop = false;
    bool m_busy = false;
    QQueue<Pending> m_pending;
};
