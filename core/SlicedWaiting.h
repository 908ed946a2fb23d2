// Waiting for a window: the waits block in the serial component's own calls a slice at a
// time, and the window's messages are processed at the start of a wait and between its
// slices, so the window stays responsive and a wait still returns as soon as the awaited
// bytes are in or the output queue is empty. Toolkit-free: the window gives how it
// processes its pending messages (Qt's processEvents, a Win32 message pump).
//
//   serial::SerialPort comm;
//   SlicedWaiting waiting(comm, processPendingMessages);   // outlived by the port
#pragma once

#include "PortWaiting.h"

#include <functional>

namespace core {

class SlicedWaiting : public PortWaiting {
public:
    // The window's messages wait 20 ms at most; slices a little shorter leave room for the
    // work between a slice's end and the next look at them (a late wake-up on a busy
    // machine, the queue-count requests).
    static constexpr std::chrono::milliseconds slice{15};

    // Also runs the slow step of the port's open aside (runAside). `lookAtPort`, when given,
    // runs at the start of every wait and with every processing of the messages: the window
    // follows the port's lines with it.
    SlicedWaiting(serial::SerialPort& port, std::function<void()> processMessages,
                  std::function<void()> lookAtPort = {});

    void forInput(int timeMs, int count) override;
    bool forTxEmpty(int timeMs) override;

    // Runs `step` on a thread of its own and returns when it is done, the window's messages
    // going on meanwhile; what `step` throws is thrown here. `step` must touch nothing that
    // the window's messages may touch.
    void runAside(const std::function<void()>& step);

private:
    void waitBegins() override;
    int awaitInput(int count, Clock::time_point deadline) override;
    bool awaitDrain(Clock::time_point deadline) override;
    void spendUntil(Clock::time_point deadline) override;
    // The slice ends before `deadline`: processes the messages and starts the next slice.
    bool nextSlice(Clock::time_point deadline);
    void processMessages();

    std::function<void()> m_processMessages;
    std::function<void()> m_lookAtPort;
    Clock::time_point m_sliceEnd;
};

}  // namespace core
