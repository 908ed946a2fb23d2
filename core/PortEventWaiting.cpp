#include "PortEventWaiting.h"

#include <algorithm>

namespace core {

void PortEventWaiting::watch(serial::SerialPort& comm)
{
    m_port = &comm;
    // The waits look at the queue counts after every event; the events only wake them.
    comm.onBytesReceived = [](int) {};
    comm.onOutputEmpty = [] {};
}

void PortEventWaiting::forInput(int timeMs, int count)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeMs);
    int queued = m_port->inputQueueCount();
    if (queued >= count)
        return;
    waitBegins();
    while (queued < count) {
        if (!awaitWake(deadline))
            return;
        const int now = m_port->inputQueueCount();
        if (now > queued)
            deadline = std::max(deadline, Clock::now() + replyGap);
        queued = now;
    }
}

bool PortEventWaiting::forTxEmpty(int timeMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeMs);
    int queued = m_port->outputQueueCount();
    if (queued <= 0)
        return queued == 0;  // a port that cannot tell (closed, or gone) drains nothing
    waitBegins();
    while (queued > 0 && awaitWake(deadline))
        queued = m_port->outputQueueCount();
    return queued == 0;
}

}  // namespace core
