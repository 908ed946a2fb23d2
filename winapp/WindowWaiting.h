// How the window waits for the cable: in slices of at most 20 ms, each blocking until a
// message arrives (a byte's event from the serial component wakes it at once), running the
// window's messages between them, so the window stays responsive and the wait ends as soon
// as what it waits for is there.
#pragma once

#include "MessagePump.h"
#include "SerialPort.h"
#include "Waiting.h"

#include <functional>

namespace winapp {

class WindowWaiting : public core::Waiting {
public:
    static constexpr int sliceMs = 20;

    WindowWaiting(const SerialPort& comm, MessagePump& pump) : m_comm(comm), m_pump(pump) {}

    void forInput(int timeMs, int count) override;
    bool forTxEmpty(int timeMs) override;

private:
    bool waitUntil(int timeMs, const std::function<bool()>& done);

    const SerialPort& m_comm;
    MessagePump& m_pump;
};

}  // namespace winapp
