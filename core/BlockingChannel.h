// A command channel for a caller without a window or event loop: the port, the blocking
// waits on it and the channel over both, made together in the order they need (the port
// outlives the waits and the channel).
//
//   BlockingChannel cable(progress);
//   cable.channel.open(portName, CableProtocol::baudRate);
#pragma once

#include "CommandChannel.h"
#include "PortWaiting.h"

namespace core {

struct BlockingChannel {
    explicit BlockingChannel(Progress& progress) : waiting(port), channel(port, waiting, progress) {}

    BlockingChannel(const BlockingChannel&) = delete;
    BlockingChannel& operator=(const BlockingChannel&) = delete;

    serial::SerialPort port;
    PortWaiting waiting;
    CommandChannel channel;
};

}  // namespace core
