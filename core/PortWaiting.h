// Waiting on the serial component's own blocking calls, on a thread that may block (the
// command-line program's, a window session's worker): a wait ends as soon as the awaited
// bytes are in or the output queue is empty, or when its time is spent. Between arrivals
// the waiting thread sleeps in the component, or makes the port's look for other holders,
// where one was left beside the open, in slices.
//
// A reply still coming in when the time is spent is waited out: as long as its next byte
// follows within replyGap, so that the next command never goes out into a reply in
// progress. A reply that stopped, or never started, ends the wait on time.
//
//   serial::SerialPort comm;
//   PortWaiting waiting(comm);               // outlived by the port
#pragma once

#include "SerialPort.h"
#include "Waiting.h"

#include <chrono>

namespace core {

class PortWaiting : public Waiting {
public:
    // Three bytes' time at 300 baud.
    static constexpr std::chrono::milliseconds replyGap{100};
    // How long a slice of the look for other holders runs between looks at the input.
    static constexpr std::chrono::milliseconds holderLookSlice{2};

    explicit PortWaiting(serial::SerialPort& port) : m_port(port) {}

    void forInput(int timeMs, int count) override;
    bool forTxEmpty(int timeMs) override;

protected:
    using Clock = std::chrono::steady_clock;

    // A wait found that what it waits for is not there yet and is about to block.
    virtual void waitBegins() {}
    // Blocks until `count` bytes are queued or `deadline` passes: the port's count then,
    // -1 when it cannot tell (serial::SerialPort::waitForInput).
    virtual int awaitInput(int count, Clock::time_point deadline);
    // Blocks until the output queue is empty or `deadline` passes; whether it is empty.
    virtual bool awaitDrain(Clock::time_point deadline);
    // A port that cannot tell what came: the wait's time is spent all the same, as it is
    // on a closed port.
    virtual void spendUntil(Clock::time_point deadline);

    serial::SerialPort& m_port;
};

}  // namespace core
