#include "Interruption.h"

#include <csignal>
#include <cstring>

namespace ctl {

namespace {
volatile std::sig_atomic_t caught = 0;
constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP};

void restoreDefaults()
{
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    for (const int signal : handledSignals)
        sigaction(signal, &plain, nullptr);
}

// Notes the first signal; from then on the default action applies, so a second one ends
// the program at once.
void onSignal(int signal)
{
    caught = signal;
    restoreDefaults();
}
}  // namespace

void catchInterruptions()
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : handledSignals)
        sigaction(signal, &action, nullptr);
}

int interruptionStatus()
{
    return caught == 0 ? 0 : 128 + caught;
}

std::string interruptionName()
{
    switch (caught) {
    case SIGINT:
        return "Ctrl+C";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "a hang-up";
    default:
        return "a signal";
    }
}

void interruptionHandled() {}

}  // namespace ctl
