/*
 * Answers four POSIX signals through one shared handler. The settings are stored first, then the
 * handler is installed. The first signal is recorded and passed to the program's callback; a later
 * one restores the default action and raises itself again.
 */
#include "TerminationRecord.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace core {

namespace {
// noteArrival keeps a pointer into this table, so its entries must live as long as the program.
constexpr TerminationSignal terminationSignals[] = {
    {SIGINT, "Ctrl+C", true, true, 128 + SIGINT},
    {SIGTERM, "SIGTERM", false, true, 128 + SIGTERM},
    {SIGQUIT, "SIGQUIT", false, true, 128 + SIGQUIT},
    {SIGHUP, "a hang-up", false, false, 128 + SIGHUP},  // nobody reads the terminal then
};

const TerminationSignal& signalNumbered(int number)
{
    for (const TerminationSignal& signal : terminationSignals) {
        if (signal.number == number)
            return signal;
    }
    return terminationSignals[0];  // not reached: the handler is installed for these only
}

// Only async-signal-safe calls here: the handler interrupts the program anywhere.
void onTerminationSignal(int number)
{
    // The interrupted code may be between a failed call and its look at errno, and write() here
    // could change it.
    const int savedErrno = errno;
    const TerminationSignal& signal = signalNumbered(number);
    if (termination::noteArrival(signal)) {
        if (termination::handling().firstArrived)
            termination::handling().firstArrived(signal);
    } else {
        if (signal.heard)
            tellFromSignalHandler(termination::handling().stoppedAtOnceNotice);
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        ::sigaction(number, &standard, nullptr);
        ::raise(number);  // blocked while this handler runs: delivered as it returns
    }
    errno = savedErrno;
}
}  // namespace

void catchTerminationSignals(const TerminationHandling& handling)
{
    // The settings must be in place before the first sigaction, since a signal can arrive right
    // after it.
    if (!termination::keepHandling(handling))
        return;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    // Lets many interrupted system calls resume instead of failing with EINTR after the first
    // signal.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const TerminationSignal& signal : terminationSignals)
        sigaddset(&action.sa_mask, signal.number);  // one handler at a time
    for (const TerminationSignal& signal : terminationSignals) {
        struct sigaction current {};
        ::sigaction(signal.number, nullptr, &current);
        if (current.sa_handler != SIG_IGN)
            ::sigaction(signal.number, &action, nullptr);
    }
}

void tellFromSignalHandler(const char* line)
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, std::strlen(line));
}

// No system thread waits for the program here, so there is nothing to release.
void terminationHandled() {}

}  // namespace core
