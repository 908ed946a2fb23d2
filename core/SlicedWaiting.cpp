#include "SlicedWaiting.h"

#include <algorithm>
#include <exception>
#include <future>
#include <system_error>
#include <thread>
#include <utility>

namespace core {

SlicedWaiting::SlicedWaiting(serial::SerialPort& port, std::function<void()> processMessages,
                             std::function<void()> lookAtPort)
    : PortWaiting(port), m_processMessages(std::move(processMessages)), m_lookAtPort(std::move(lookAtPort))
{
    port.runSlowStep = [this](const std::function<void()>& step) { runAside(step); };
}

void SlicedWaiting::forInput(int timeMs, int count)
{
    if (m_lookAtPort)
        m_lookAtPort();
    PortWaiting::forInput(timeMs, count);
}

bool SlicedWaiting::forTxEmpty(int timeMs)
{
    if (m_lookAtPort)
        m_lookAtPort();
    return PortWaiting::forTxEmpty(timeMs);
}

void SlicedWaiting::processMessages()
{
    m_processMessages();
    if (m_lookAtPort)
        m_lookAtPort();
}

void SlicedWaiting::waitBegins()
{
    const auto start = Clock::now();
    processMessages();
    m_sliceEnd = start + slice;
}

// The slices keep to the grid from the wait's start.
bool SlicedWaiting::nextSlice(Clock::time_point deadline)
{
    const auto now = Clock::now();
    if (now >= deadline || m_sliceEnd >= deadline)
        return false;
    processMessages();
    m_sliceEnd += slice;
    if (m_sliceEnd <= now)
        m_sliceEnd = now + slice;  // held up for more than a slice: no burst to catch up
    return true;
}

int SlicedWaiting::awaitInput(int count, Clock::time_point deadline)
{
    for (;;) {
        const int queued = PortWaiting::awaitInput(count, std::min(deadline, m_sliceEnd));
        if (queued < 0 || queued >= count || !nextSlice(deadline))
            return queued;
    }
}

bool SlicedWaiting::awaitDrain(Clock::time_point deadline)
{
    for (;;) {
        if (PortWaiting::awaitDrain(std::min(deadline, m_sliceEnd)))
            return true;
        if (m_port.outputQueueCount() < 0 || !nextSlice(deadline))
            return false;
    }
}

void SlicedWaiting::spendUntil(Clock::time_point deadline)
{
    do
        std::this_thread::sleep_until(std::min(deadline, m_sliceEnd));
    while (nextSlice(deadline));
}

void SlicedWaiting::runAside(const std::function<void()>& step)
{
    std::future<void> done;
    try {
        done = std::async(std::launch::async, step);
    } catch (const std::system_error&) {
        step();  // no thread to be had: the window waits for it
        return;
    }
    m_sliceEnd = Clock::now() + slice;
    while (done.wait_until(m_sliceEnd) != std::future_status::ready) {
        processMessages();
        m_sliceEnd = Clock::now() + slice;
    }
    done.get();  // what the step threw
    // What came meanwhile (a close, a signal) is seen before the first command goes out,
    // also when the step was done before the loop above had run once.
    processMessages();
}

}  // namespace core
