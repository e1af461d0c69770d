#pragma once

#include <QQueue>

#include <functional>

// Keeps the requests of a worker object in order. The long runs of a worker process their
// thread's pending events after every item, so that a queued stop request can land; a
// second request delivered there would otherwise run inside the first one. Such a request
// is held back and run after the current one has returned, and a stop request that
// arrives after it is kept for it, as if both had been delivered one after the other.
class SerialRequests
{
public:
    // Runs the job now and then every job held back meanwhile; returns the job's result.
    // Inside a running job, the job is held back and false is returned.
    bool submit(std::function<bool()> job);

    // Called by a job when it starts: clears the stop flag (or sets it, when a stop was
    // requested after the job's own request).
    void beginRun();
    void requestStop();
    bool stopRequested() const { return m_stop; }
    void clearStop() { m_stop = false; }

private:
    struct Pending {
        std::function<bool()> job;
        bool stopAfterRequest;
    };

    bool m_stop = false;
    bool m_stopOnStart = false;
    bool m_busy = false;
    QQueue<Pending> m_pending;
};
