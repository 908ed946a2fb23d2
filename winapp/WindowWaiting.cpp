#include "WindowWaiting.h"

#include <algorithm>
#include <chrono>

namespace winapp {

void WindowWaiting::forInput(int timeMs, int count)
{
    waitUntil(timeMs, [&] { return m_comm.inputQueueCount() >= count; });
}

bool WindowWaiting::forTxEmpty(int timeMs)
{
    return waitUntil(timeMs, [&] { return m_comm.outputQueueCount() == 0; });
}

bool WindowWaiting::waitUntil(int timeMs, const std::function<bool()>& done)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeMs);
    for (;;) {
        m_pump.runPending();
        if (done())
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        MessagePump::waitForMessage(DWORD(std::min<long long>(left, sliceMs)));
    }
}

}  // namespace winapp
