// What every waiting on the serial component shares: a wait looks at the port's queue
// counts, and the component's events only wake it, so it ends as soon as the awaited bytes
// are in or the output queue is empty, or when its time is spent. How the waiting thread
// blocks between events is the subclass's (BlockingWaiting).
//
// A reply still coming in when the time is spent is waited out: as long as its next byte
// follows within replyGap, so that the next command never goes out into a reply in
// progress. A reply that stopped, or never started, ends the wait on time.
#pragma once

#include "SerialPort.h"
#include "Waiting.h"

#include <chrono>

namespace core {

class PortEventWaiting : public Waiting {
public:
    // Three bytes' time at 300 baud.
    static constexpr std::chrono::milliseconds replyGap{100};

    // The port whose queues the waits look at; hooks its receive and output-empty events.
    virtual void watch(serial::SerialPort& comm);

    void forInput(int timeMs, int count) override;
    bool forTxEmpty(int timeMs) override;

protected:
    using Clock = std::chrono::steady_clock;

    // A wait found that what it waits for is not there yet and is about to block.
    virtual void waitBegins() {}
    // Blocks until the port's events wake the wait or `deadline` passes. False once the
    // deadline has passed without a wake.
    virtual bool awaitWake(Clock::time_point deadline) = 0;

    serial::SerialPort* m_port = nullptr;
};

}  // namespace core
