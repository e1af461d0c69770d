#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QSemaphore>
#include <QThread>

#include <memory>

// Holds a worker thread in its event loop until the gate is opened; then the requests
// posted to that thread meanwhile are delivered at once, in the order they were posted,
// as they are when a user clicks several buttons while the worker is busy. They are
// delivered also when the thread has been told to quit in between. The constructor
// returns once the thread is held, so that a thread that has only just been started is
// inside its event loop.
class ThreadGate
{
public:
    explicit ThreadGate(QThread *thread)
        : m_object(new QObject)
        , m_open(std::make_shared<QSemaphore>())
    {
        m_object->moveToThread(thread);
        const std::shared_ptr<QSemaphore> open = m_open;
        const auto held = std::make_shared<QSemaphore>();
        QMetaObject::invokeMethod(
            m_object,
            [open, held] {
                held->release();
                open->tryAcquire(1, 60000);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            },
            Qt::QueuedConnection);
        held->tryAcquire(1, 60000);
    }
    ~ThreadGate()
    {
        open();
        m_object->deleteLater();
    }
    ThreadGate(const ThreadGate &) = delete;
    ThreadGate &operator=(const ThreadGate &) = delete;

    void open()
    {
        if (!m_opened)
            m_open->release();
        m_opened = true;
    }

private:
    QObject *m_object;
    std::shared_ptr<QSemaphore> m_open;
    bool m_opened = false;
};
