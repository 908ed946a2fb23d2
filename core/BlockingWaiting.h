// Waiting for a caller without a window or event loop: the serial component's events are
// queued by its dispatch function and the waits block on that queue, so a wait ends as
// soon as the awaited bytes are there, or when its time is spent. Nothing is polled:
// between events the waiting thread sleeps.
//
// A reply still coming in when the time is spent is waited out: as long as its next byte
// follows within replyGap, so that the next command never goes out into a reply in
// progress. A reply that stopped, or never started, ends the wait on time.
//
//   BlockingWaiting waiting;                 // outlives the component
//   SerialPort comm(waiting.dispatcher());
//   waiting.watch(comm);
#pragma once

#include "SerialPort.h"
#include "Waiting.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace core {

class BlockingWaiting : public Waiting {
public:
    // Three bytes' time at 300 baud.
    static constexpr std::chrono::milliseconds replyGap{100};

    // The component's dispatch function: queues its event calls for the waiting thread.
    SerialPort::Dispatch dispatcher();
    // The port whose queues the waits look at; hooks its receive and output-empty events.
    void watch(SerialPort& comm);

    void forInput(int timeMs, int count) override;
    bool forTxEmpty(int timeMs) override;

private:
    using Clock = std::chrono::steady_clock;
    // Blocks until an event call is queued or `deadline` passes, then runs the queued
    // calls. False when the deadline passed with none.
    bool runEventsUntil(Clock::time_point deadline);

    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<std::function<void()>> m_calls;
    SerialPort* m_comm = nullptr;
};

}  // namespace core
