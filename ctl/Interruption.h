// Ctrl+C, SIGTERM, SIGQUIT (Ctrl+\) or a hang-up while a command runs (the termination
// signals of core/TerminationSignals.h). Before a supply command went out, the command
// stops at its next command and sends nothing more. After one it is not cut short: it runs
// to its end (every operation is over within seconds) and reads back what it left. Either
// way it closes the port, then the program says what state it left the supply in and ends
// with the signal's status (core::terminationExitStatus). The user is told at once which
// of the two will happen. A second interruption ends the program at once, saying that the
// supply's state is then unknown.
#pragma once

namespace ctl {

// Written the moment the first Ctrl+C comes: before the first supply command went out,
// and after it. The same for another signal, with its name ahead and "a second signal"
// for "Ctrl+C again". And when a second one ends the program.
inline constexpr const char* firstInterruptionNotice =
    "finishing the current command; press Ctrl+C again to stop at once\n";
inline constexpr const char* interruptionBeforeSupplyNotice =
    "stopping before the next command; the supply is not switched; press Ctrl+C again to stop at once\n";
inline constexpr const char* stoppedAtOnceNotice =
    "stopped at once: the supply's state is unknown; run 'tarvo_k7_ctl status' to read it\n";

void catchInterruptions();
// The command is about to send its first supply command: from now on an interruption lets
// it run to its end, and the first notice says so.
void supplyCommandGoingOut();

}  // namespace ctl
