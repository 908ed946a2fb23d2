#pragma once

// Whether a program has the port open, as the cable's end of its pty tells: with no
// descriptor open on the program's end, the cable's end reports a hang-up.

#include <poll.h>

namespace sim {

inline bool programHasPtyOpen(int cableEnd)
{
    pollfd probe{cableEnd, POLLOUT, 0};
    return ::poll(&probe, 1, 0) >= 0 && !(probe.revents & POLLHUP);
}

}  // namespace sim
