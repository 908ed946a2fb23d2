// Waiting for a caller without a window or event loop: the serial component's events are
// queued by its dispatch function and the waits block on that queue, running the queued
// calls on the waiting thread. Nothing is polled: between events the waiting thread sleeps,
// or makes the port's look for other holders, where one was left beside the open, in slices.
//
//   BlockingWaiting waiting;                 // outlives the component
//   serial::SerialPort comm(waiting.dispatcher());
//   waiting.watch(comm);
#pragma once

#include "PortEventWaiting.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace core {

class BlockingWaiting : public PortEventWaiting {
public:
    // How long a slice of the look for other holders runs between looks at the events.
    static constexpr std::chrono::milliseconds holderLookSlice{2};

    // The component's dispatch function: queues its event calls for the waiting thread.
    serial::SerialPort::Dispatch dispatcher();

private:
    // Blocks until an event call is queued or `deadline` passes, then runs the queued
    // calls. False when the deadline passed with none.
    bool awaitWake(Clock::time_point deadline) override;

    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<std::function<void()>> m_calls;
};

}  // namespace core
