// A command channel for a caller without a window or event loop: the blocking waits, the
// port they watch and the channel over both, made together in the order they need (the
// waits outlive the port, the port outlives the channel).
//
//   BlockingChannel cable(progress);
//   cable.channel.open(portName, CableProtocol::baudRate);
#pragma once

#include "BlockingWaiting.h"
#include "CommandChannel.h"

namespace core {

struct BlockingChannel {
    explicit BlockingChannel(Progress& progress)
        : port(waiting.dispatcher()), channel(port, waiting, progress)
    {
        waiting.watch(port);
    }

    BlockingChannel(const BlockingChannel&) = delete;
    BlockingChannel& operator=(const BlockingChannel&) = delete;

    BlockingWaiting waiting;
    serial::SerialPort port;
    CommandChannel channel;
};

}  // namespace core
