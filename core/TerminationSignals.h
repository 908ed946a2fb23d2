// The requests from outside to end the program, and the one way both programs answer them.
// On POSIX systems: SIGINT (Ctrl+C), SIGTERM (kill, systemd), SIGQUIT (the terminal's
// Ctrl+\: ended by its default, the program would leave the supply on without a word) and
// SIGHUP (the terminal's hang-up); SIGUSR1, SIGALRM and the like keep their default. One
// that was ignored when the program started stays ignored (nohup, a script's background
// job). On Windows: the console's Ctrl+C and Ctrl+Break, its closing, the log-off and the
// shutdown.
//
// The first one is noted and handed to the program, which ends in its own time with the
// status it asks for: 128 + the signal's number (130 Ctrl+C, 143 SIGTERM, 131 SIGQUIT, 129
// hang-up; on Windows 130 for the keys, 143 for the others). A second one ends the program
// at once as that signal ends it by default, so that the shell sees how it ended; before
// that the program's own notice goes to standard error, unless nobody reads it (after a
// hang-up, a console that closes). One file per platform.
#pragma once

#include <string>

namespace core {

// One kind of termination request, as the user knows it.
struct TerminationSignal {
    int number;          // the signal's number; on Windows the console event
    const char* name;    // "Ctrl+C", "SIGTERM", "SIGQUIT", "a hang-up", "Ctrl+Break", ...
    bool fromKeyboard;   // Ctrl+C or Ctrl+Break: the user at the terminal can press it again
    bool heard;          // someone reads standard error: not after a hang-up or a console's closing
    int exitStatus;      // what the program ends with
};

struct TerminationHandling {
    // Called once, for the first request, from inside the signal handler (on Windows on a
    // thread of the system's own): only async-signal-safe calls such as write().
    void (*firstArrived)(const TerminationSignal& signal) = nullptr;
    // One whole line, written to standard error when a second request ends the program.
    const char* stoppedAtOnceNotice = "";
};

// Installs the handlers; the first call counts, later ones change nothing.
void catchTerminationSignals(const TerminationHandling& handling);
// 0 while none came; else the exit status the first one asks for.
int terminationExitStatus();
// The first one's name, empty while none came.
std::string terminationName();
// Writes one whole line to standard error from a signal handler, in one write (with the
// console's "\r\n" on Windows).
void tellFromSignalHandler(const char* line);
// The program is about to end: a console that waits for it (one whose window closes, a
// log-off, a shutdown) may go on.
void terminationHandled();

}  // namespace core
