#include "Interruption.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace ctl {

namespace {
volatile std::sig_atomic_t caught = 0;
constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Only write() may be called here: the handler interrupts the program anywhere.
void tell(const char* text)
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
}

// The first signal is noted and answered at once; the command goes on to its end. A
// second one ends the program as that signal does by default, so that the shell sees how
// it ended.
void onSignal(int signal)
{
    if (caught == 0) {
        caught = signal;
        if (signal == SIGINT)
            tell(firstInterruptionNotice);
        else if (signal == SIGTERM)
            tell("SIGTERM: finishing the current command; a second signal stops it at once\n");
        // After a hang-up nobody reads the terminal.
        return;
    }
    if (signal != SIGHUP)
        tell(stoppedAtOnceNotice);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    // Blocked while this handler runs: delivered as it returns.
    raise(signal);
}
}  // namespace

void catchInterruptions()
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : handledSignals)
        sigaddset(&action.sa_mask, signal);  // one handler at a time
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
