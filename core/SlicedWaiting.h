// Waiting for a window: while a wait blocks on the serial component's events, the
// window's messages keep being processed, at the start of the wait and then in short
// slices, so the window stays responsive and a wait still returns as soon as the awaited
// bytes are in or the output queue is empty: the component's watcher thread wakes it.
// Toolkit-free: the window gives how it runs a call on its own thread and how it
// processes its pending messages (Qt's processEvents, a Win32 message pump).
//
//   SlicedWaiting waiting(runOnWindowThread, processPendingMessages);
//   serial::SerialPort comm(waiting.dispatcher());
//   waiting.watch(comm);
#pragma once

#include "PortEventWaiting.h"

#include <functional>
#include <memory>

namespace core {

class SlicedWaiting : public PortEventWaiting {
public:
    // The window's messages wait 20 ms at most; slices a little shorter leave room for the
    // work between a slice's end and the next look at them (a late wake-up on a busy
    // machine, the queue-count requests).
    static constexpr std::chrono::milliseconds slice{15};

    SlicedWaiting(serial::SerialPort::Dispatch toWindowThread, std::function<void()> processMessages);

    // The component's dispatch function: hands each event call to the window's thread, as
    // `toWindowThread` does, and wakes a wait in progress.
    serial::SerialPort::Dispatch dispatcher();
    // Also runs the slow step of the port's open aside (runAside).
    void watch(serial::SerialPort& comm) override;

    // Runs `step` on a thread of its own and returns when it is done, the window's messages
    // going on meanwhile; what `step` throws is thrown here. `step` must touch nothing that
    // the window's messages may touch.
    void runAside(const std::function<void()>& step);

private:
    struct Wakeup;

    void waitBegins() override;
    bool awaitWake(Clock::time_point deadline) override;
    void processMessages();

    serial::SerialPort::Dispatch m_toWindowThread;
    std::function<void()> m_processMessages;
    std::shared_ptr<Wakeup> m_wakeup;  // shared with the dispatch function, which may outlive this
    Clock::time_point m_sliceEnd;
    Clock::time_point m_lastProcessed;
};

}  // namespace core
