#include "PortWaiting.h"

#include <algorithm>
#include <thread>

namespace core {

void PortWaiting::forInput(int timeMs, int count)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeMs);
    int queued = m_port.inputQueueCount();
    if (queued >= count)
        return;
    waitBegins();
    while (queued < count) {
        // Each byte ends a step, so that the wait knows when the reply's last one came.
        const int now = awaitInput(std::max(queued, 0) + 1, deadline);
        if (now < 0) {
            spendUntil(deadline);
            return;
        }
        if (now <= queued)
            return;  // the time is spent and nothing more came
        deadline = std::max(deadline, Clock::now() + replyGap);
        queued = now;
    }
}

bool PortWaiting::forTxEmpty(int timeMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeMs);
    const int queued = m_port.outputQueueCount();
    if (queued <= 0)
        return queued == 0;  // a port that cannot tell (closed, or gone) drains nothing
    waitBegins();
    return awaitDrain(deadline);
}

// The time the wait would sleep goes to the port's look for other holders, a slice at a
// time: what comes meanwhile waits for the end of a slice at most.
int PortWaiting::awaitInput(int count, Clock::time_point deadline)
{
    while (m_port.holderLookPending() && Clock::now() < deadline) {
        const int queued = m_port.waitForInput(count, Clock::now());
        if (queued < 0 || queued >= count)
            return queued;
        m_port.continueHolderLook(std::min(deadline, Clock::now() + holderLookSlice));
    }
    return m_port.waitForInput(count, deadline);
}

bool PortWaiting::awaitDrain(Clock::time_point deadline)
{
    while (m_port.holderLookPending() && Clock::now() < deadline) {
        if (m_port.drainOutput(Clock::now()))
            return true;
        m_port.continueHolderLook(std::min(deadline, Clock::now() + holderLookSlice));
    }
    return m_port.drainOutput(deadline);
}

void PortWaiting::spendUntil(Clock::time_point deadline)
{
    std::this_thread::sleep_until(deadline);
}

}  // namespace core
