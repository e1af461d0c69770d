/*
 * Runs submitted jobs one at a time: a job submitted while another runs is queued and run
 * afterwards, unless requestStop first hands it to its dropped callback.
 */
#include "serialrequests.h"

bool SerialRequests::submit(std::function<bool()> job, std::function<void()> dropped)
{
    if (m_busy) {
        m_pending.enqueue({std::move(job), std::move(dropped)});
        return false;
    }
    m_busy = true;
    const bool result = job();
    while (!m_pending.isEmpty())
        m_pending.dequeue().job();
    m_busy = false;
    return result;
}

void SerialRequests::requestStop()
{
    m_stop = true;
    while (!m_pending.isEmpty()) {
        const Pending pending = m_pending.dequeue();
        if (pending.dropped)
            pending.dropped();
    }
}
