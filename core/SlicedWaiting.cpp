#include "SlicedWaiting.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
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
    comm.runSlowStep = [this](const std::function<void()>& step) { runAside(step); };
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

void SlicedWaiting::runAside(const std::function<void()>& step)
{
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                step();
            } catch (...) {
                failure = std::current_exception();
            }
            done = true;
            m_wakeup->signal();
        });
    } catch (const std::system_error&) {
        step();  // no thread to be had: the window waits for it
        return;
    }
    m_sliceEnd = Clock::now() + slice;
    while (!done)
        awaitWake(Clock::time_point::max());
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
    // What came meanwhile (a close, a signal) is seen before the first command goes out,
    // also when the step was done before the loop above had run once.
    processMessages();
}

}  // namespace core
