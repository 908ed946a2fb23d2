#include "BlockingWaiting.h"

#include <algorithm>
#include <utility>

namespace core {

serial::SerialPort::Dispatch BlockingWaiting::dispatcher()
{
    return [this](std::function<void()> call) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back(std::move(call));
        }
        m_queued.notify_one();
    };
}

bool BlockingWaiting::awaitWake(Clock::time_point deadline)
{
    std::deque<std::function<void()>> calls;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The time the wait would sleep goes to the port's look for other holders, a slice
        // at a time: an event waits for the end of a slice at most.
        while (m_calls.empty() && m_port && m_port->holderLookPending() && Clock::now() < deadline) {
            lock.unlock();
            m_port->continueHolderLook(std::min(deadline, Clock::now() + holderLookSlice));
            lock.lock();
        }
        if (!m_queued.wait_until(lock, deadline, [this] { return !m_calls.empty(); }))
            return false;
        calls.swap(m_calls);
    }
    for (auto& call : calls)
        call();
    return true;
}

}  // namespace core
