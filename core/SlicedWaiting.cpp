#include "SlicedWaiting.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace core {

// Set from any thread, taken by the waiting one.
struct SlicedWaiting::Wakeup {
    std::mutex mutex;
    std::condition_variable changed;
    bool signalled = false;

    void signal()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            signalled = true;
        }
        changed.notify_one();
    }

    // Whether a signal came by `until`; takes it.
    bool takeBy(Clock::time_point until)
    {
        std::unique_lock<std::mutex> lock(mutex);
        const bool came = changed.wait_until(lock, until, [this] { return signalled; });
        signalled = false;
        return came;
    }
};

SlicedWaiting::SlicedWaiting(serial::SerialPort::Dispatch toWindowThread, std::function<void()> processMessages)
    : m_toWindowThread(std::move(toWindowThread)),
      m_processMessages(std::move(processMessages)),
      m_wakeup(std::make_shared<Wakeup>())
{
}

serial::SerialPort::Dispatch SlicedWaiting::dispatcher()
{
    return [toWindowThread = m_toWindowThread, wakeup = m_wakeup](std::function<void()> call) {
        toWindowThread(std::move(call));
        wakeup->signal();
    };
}

void SlicedWaiting::watch(serial::SerialPort& comm)
{
    PortEventWaiting::watch(comm);
    comm.runHolderLook = [this](const serial::SerialPort::HolderLookStep& look) { lookInSlices(look); };
}

void SlicedWaiting::processMessages()
{
    m_processMessages();
    m_lastProcessed = Clock::now();
}

void SlicedWaiting::waitBegins()
{
    const auto start = Clock::now();
    processMessages();
    m_sliceEnd = start + slice;
}

// Messages are processed at the end of each slice (the slices keep to the grid from the
// wait's start), and on a wake once half a slice has passed without them, so that the
// work after the wait does not add a whole slice to the window's wait for them.
bool SlicedWaiting::awaitWake(Clock::time_point deadline)
{
    const bool woken = m_wakeup->takeBy(std::min(deadline, m_sliceEnd));
    const auto now = Clock::now();
    if (now >= m_sliceEnd && m_sliceEnd < deadline) {
        processMessages();
        m_sliceEnd += slice;
        if (m_sliceEnd <= now)
            m_sliceEnd = now + slice;  // held up for more than a slice: no burst to catch up
    } else if ((woken || now >= deadline) && now - m_lastProcessed >= slice / 2) {
        processMessages();
    }
    return woken || now < deadline;
}

void SlicedWaiting::lookInSlices(const serial::SerialPort::HolderLookStep& look)
{
    while (!look(Clock::now() + holderLookSlice))
        processMessages();
    processMessages();
}

}  // namespace core
