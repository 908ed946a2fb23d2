#include "BlockingWaiting.h"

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
        if (!m_queued.wait_until(lock, deadline, [this] { return !m_calls.empty(); }))
            return false;
        calls.swap(m_calls);
    }
    for (auto& call : calls)
        call();
    return true;
}

}  // namespace core
