#include "serialrequests.h"

bool SerialRequests::submit(std::function<bool()> job)
{
    if (m_busy) {
        m_pending.enqueue({std::move(job), false});
        return false;
    }
    m_busy = true;
    const bool result = job();
    while (!m_pending.isEmpty()) {
        Pending next = m_pending.dequeue();
        m_stopOnStart = next.stopAfterRequest;
        next.job();
    }
    m_busy = false;
    return result;
}

void SerialRequests::beginRun()
{
    m_stop = m_stopOnStart;
    m_stopOnStart = false;
}

void SerialRequests::requestStop()
{
    if (m_pending.isEmpty())
        m_stop = true;
    else
        m_pending.last().stopAfterRequest = true;
}
