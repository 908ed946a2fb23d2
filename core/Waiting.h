// How the caller waits for the cable. The operations only say what they wait for and how
// long at most; the callers block in the serial component's blocking calls until the
// awaited bytes are in (PortWaiting): the command-line program on its thread, a window on
// its session's worker thread.
#pragma once

namespace core {

class Waiting {
public:
    virtual ~Waiting() = default;
    // Until `count` received bytes are queued or `timeMs` is spent. Running out of time is
    // no failure: the reader learns what arrived from what it reads.
    virtual void forInput(int timeMs, int count) = 0;
    // Until the output queue is empty or `timeMs` is spent; whether it is empty. A port
    // that cannot tell its queue (closed, or unplugged) is not waited for.
    virtual bool forTxEmpty(int timeMs) = 0;
};

}  // namespace core
