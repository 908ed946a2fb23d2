#pragma once

// What a program's modem-line request on a PtyPort looks like on the way to the
// simulated cable: the preload that runs inside the program (wine/pty_lines_preload.cpp)
// connects to the port's line socket once per request, sends a LineRequest and reads a
// LineAnswer. Both ends are on the same machine, so the ioctl numbers travel as they are.

#include <cstdint>

namespace sim::wire {

// Environment of the program under test: the line socket, and the pty whose
// descriptors the preload answers for.
constexpr const char* kLineSocketVariable = "TARVO_SIM_LINE_SOCKET";
constexpr const char* kPtyPathVariable = "TARVO_SIM_PTY";

struct LineRequest {
    std::uint32_t request;  // TIOCMGET, TIOCMBIS, TIOCMBIC or TIOCMSET
    std::int32_t bits;      // the argument of a change, 0 for TIOCMGET
};

struct LineAnswer {
    std::int32_t error;  // errno of the request, 0 for success
    std::int32_t word;   // TIOCM_* bits after the request
};

}  // namespace sim::wire
