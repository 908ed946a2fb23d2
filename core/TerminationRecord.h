// What the platform's handlers (TerminationSignals_posix.cpp, _windows.cpp) share with the
// portable part of the termination policy: the program's handling and the first request.
#pragma once

#include "TerminationSignals.h"

namespace core::termination {

// Keeps the program's handling; false when one was kept before (one catch per program).
bool keepHandling(const TerminationHandling& handling);
const TerminationHandling& handling();
// True for the first request, the one the program answers; false for every later one.
// Safe in a signal handler and on any thread.
bool noteArrival(const TerminationSignal& signal);

}  // namespace core::termination
