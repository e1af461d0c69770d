#pragma once

#include "creportproc.h"

#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <memory>

// Holds the file of a run that stores its reports as the n-th, inside its writes (its
// reports written, its hash not yet), until the test lets it go: the files before it pass,
// the others wait behind it for the writers' lock. So that a run that a failed test left
// behind cannot hang, a held file goes on by itself after 20 seconds. Set before the run
// starts; let go, and the pool waited for, when it goes.
class HeldFileTask
{
public:
    explicit HeldFileTask(int nth)
        : m_state(std::make_shared<State>())
    {
        const std::shared_ptr<State> state = m_state;
        CReportProc::setFileTaskHook([state, nth](const QString &) {
            if (++state->calls != nth)
                return;
            state->held = true;
            state->entered.release();
            state->going.tryAcquire(1, 20000);
            state->held = false;
        });
    }
    ~HeldFileTask()
    {
        release();
        // Waited for without waitForDone, which would end the pool's threads here, and with
        // them their database connections, on the wrong thread.
        if (!QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 60000))
            qWarning("HeldFileTask: files still under way after a minute");
        CReportProc::setFileTaskHook({});
    }
    HeldFileTask(const HeldFileTask &) = delete;
    HeldFileTask &operator=(const HeldFileTask &) = delete;

    // Returns once the file is held, handling the events that bring the run there; false
    // if none came within 30 seconds.
    bool waitHeld()
    {
        const std::shared_ptr<State> state = m_state;
        return QTest::qWaitFor([state] { return state->entered.tryAcquire(); }, 30000);
    }
    // Whether the file is still held, not let go by the test nor by itself.
    bool isHeld() const { return m_state->held; }
    void release()
    {
        if (!m_released)
            m_state->going.release();
        m_released = true;
    }

private:
    struct State {
        std::atomic<int> calls{0};
        std::atomic<bool> held{false};
        QSemaphore entered;
        QSemaphore going;
    };
    std::shared_ptr<State> m_state;
    bool m_released = false;
};
