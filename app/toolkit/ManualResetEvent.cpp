/*
 * A mutex guards one flag; set() raises it and wakes every waiter, which rechecks it.
 */
#include "ManualResetEvent.h"

#include <chrono>

void ManualResetEvent::set()
{
    {
        std::lock_guard lock(m_mutex);
        m_signalled = true;
    }
    m_changed.notify_all();
}

void ManualResetEvent::reset()
{
    std::lock_guard lock(m_mutex);
    m_signalled = false;
}

bool ManualResetEvent::waitFor(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    if (timeoutMs <= 0)
        return m_signalled;
    // A reset() that gets the lock before a woken waiter does keeps that waiter blocked.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_signalled; });
}
