#include "BlockingWaiting.h"

#include <algorithm>
#include <utility>

namespace core {

SerialPort::Dispatch BlockingWaiting::dispatcher()
{
    return [this](std::function<void()> call) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back(std::move(call));
        }
        m_queued.notify_one();
    };
}

void BlockingWaiting::watch(SerialPort& comm)
{
    m_comm = &comm;
    // The waits look at the queue counts after every event; the events only wake them.
    comm.onBytesReceived = [](SerialPort*, int) {};
    comm.onOutputEmpty = [](SerialPort*) {};
}

bool BlockingWaiting::runEventsUntil(Clock::time_point deadline)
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

void BlockingWaiting::forInput(int timeMs, int count)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeMs);
    int queued = m_comm->inputQueueCount();
    while (queued < count) {
        if (!runEventsUntil(deadline))
            return;
        const int now = m_comm->inputQueueCount();
        if (now > queued)
            deadline = std::max(deadline, Clock::now() + replyGap);
        queued = now;
    }
}

bool BlockingWaiting::forTxEmpty(int timeMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeMs);
    while (m_comm->outputQueueCount() != 0) {
        if (!runEventsUntil(deadline))
            break;
    }
    return m_comm->outputQueueCount() == 0;
}

}  // namespace core
