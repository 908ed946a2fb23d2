#include "Interruption.h"

#include "TerminationSignals.h"

#include <atomic>
#include <cstring>

namespace ctl {

namespace {
std::atomic<bool> supplyTouched{false};
static_assert(std::atomic<bool>::is_always_lock_free);  // read in the signal handler

// The first notice of a signal other than Ctrl+C, after its name, before and after the
// first supply command went out.
constexpr char namedBeforeSupply[] =
    "stopping before the next command; the supply is not switched; a second signal stops it at once\n";
constexpr char namedAfterSupply[] = "finishing the current command; a second signal stops it at once\n";

// Called inside the signal handler: the line is put together in a buffer of its own, so
// that it goes out in one write.
void tellFirstNotice(const core::TerminationSignal& signal)
{
    if (!signal.heard)
        return;
    const bool touched = supplyTouched;
    if (signal.fromKeyboard) {
        core::tellFromSignalHandler(touched ? firstInterruptionNotice : interruptionBeforeSupplyNotice);
        return;
    }
    char line[160] = {};
    std::size_t used = 0;
    for (const char* piece : {signal.name, ": ", touched ? namedAfterSupply : namedBeforeSupply}) {
        const std::size_t length = std::strlen(piece);
        if (used + length >= sizeof line)
            return;  // not reached with these names and texts
        std::memcpy(line + used, piece, length);
        used += length;
    }
    core::tellFromSignalHandler(line);
}
}  // namespace

void catchInterruptions()
{
    core::catchTerminationSignals({tellFirstNotice, stoppedAtOnceNotice});
}

void supplyCommandGoingOut()
{
    supplyTouched = true;
}

}  // namespace ctl
