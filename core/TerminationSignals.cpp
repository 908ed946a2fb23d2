/*
 * Holds what both platforms share: the handling settings and a pointer to the first request, which
 * later queries turn into an exit status and a name.
 */
#include "TerminationRecord.h"

#include <atomic>

namespace core {

namespace {
TerminationHandling programHandling;
std::atomic<bool> handlingKept{false};
// Set from a signal handler or, on Windows, from the system's own thread: lock-free.
std::atomic<const TerminationSignal*> firstRequest{nullptr};
static_assert(std::atomic<const TerminationSignal*>::is_always_lock_free);
}  // namespace

namespace termination {

bool keepHandling(const TerminationHandling& handling)
{
    // exchange returns the old value, so a single caller gets past this line.
    if (handlingKept.exchange(true))
        return false;
    programHandling = handling;
    return true;
}

const TerminationHandling& handling()
{
    return programHandling;
}

bool noteArrival(const TerminationSignal& signal)
{
    const TerminationSignal* none = nullptr;
    // Succeeds only while the pointer is null. The address itself is kept, so the signal must have
    // static lifetime.
    return firstRequest.compare_exchange_strong(none, &signal);
}

}  // namespace termination

int terminationExitStatus()
{
    const TerminationSignal* first = firstRequest.load();
    return first ? first->exitStatus : 0;
}

std::string terminationName()
{
    const TerminationSignal* first = firstRequest.load();
    return first ? first->name : "";
}

}  // namespace core
