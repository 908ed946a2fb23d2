#include "Interruption.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace ctl {

namespace {
volatile std::sig_atomic_t caught = 0;
volatile std::sig_atomic_t supplyTouched = 0;
// SIGQUIT is the terminal's Ctrl+\: ended by its default, the program would leave the
// supply on without a word. SIGUSR1, SIGALRM and the like keep their default.
constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};

// The first notice of a signal other than Ctrl+C, before and after the first supply
// command went out; whole lines, so that each goes out in one write.
struct SignalNotices {
    int signal;
    const char* name;
    const char* beforeSupply;
    const char* afterSupply;
};
constexpr SignalNotices otherSignals[] = {
    {SIGTERM, "SIGTERM",
     "SIGTERM: stopping before the next command; the supply is not switched; a second signal stops it at once\n",
     "SIGTERM: finishing the current command; a second signal stops it at once\n"},
    {SIGQUIT, "SIGQUIT",
     "SIGQUIT: stopping before the next command; the supply is not switched; a second signal stops it at once\n",
     "SIGQUIT: finishing the current command; a second signal stops it at once\n"},
};

// Only write() may be called here: the handler interrupts the program anywhere.
void tell(const char* text)
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
}

void tellFirstNotice(int signal)
{
    if (signal == SIGINT)
        tell(supplyTouched ? firstInterruptionNotice : interruptionBeforeSupplyNotice);
    for (const SignalNotices& notices : otherSignals) {
        if (notices.signal == signal)
            tell(supplyTouched ? notices.afterSupply : notices.beforeSupply);
    }
    // After a hang-up nobody reads the terminal.
}

// The first signal is noted and answered at once; the command stops before its supply
// command or goes on to its end. A second one ends the program as that signal does by
// default, so that the shell sees how it ended.
void onSignal(int signal)
{
    if (caught == 0) {
        caught = signal;
        tellFirstNotice(signal);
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

void supplyCommandGoingOut()
{
    supplyTouched = 1;
}

int interruptionStatus()
{
    return caught == 0 ? 0 : 128 + caught;
}

std::string interruptionName()
{
    if (caught == SIGINT)
        return "Ctrl+C";
    if (caught == SIGHUP)
        return "a hang-up";
    for (const SignalNotices& notices : otherSignals) {
        if (notices.signal == caught)
            return notices.name;
    }
    return "a signal";
}

void interruptionHandled() {}

}  // namespace ctl
