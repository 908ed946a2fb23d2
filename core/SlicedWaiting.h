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
    // How long the look for other holders of the port runs between two turns of the
    // window's messages: well inside a slice, for the messages' own work.
    static constexpr std::chrono::milliseconds holderLookSlice{8};

    SlicedWaiting(serial::SerialPort::Dispatch toWindowThread, std::function<void()> processMessages);

    // The component's dispatch function: hands each event call to the window's thread, as
    // `toWindowThread` does, and wakes a wait in progress.
    serial::SerialPort::Dispatch dispatcher();
    // Also makes the port's look for other holders before its open in slices (lookInSlices).
    void watch(serial::SerialPort& comm) override;

    // Goes on with `look` a slice at a time until it is over, the window's messages going on
    // between the slices, and once more after the last: what came meanwhile (a close, a
    // signal) is seen before the port's first command. No thread: the look is the window
    // thread's own (a thread that walked /proc beside the program held the device emulation's
    // lock while tests forked).
    void lookInSlices(const serial::SerialPort::HolderLookStep& look);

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
