// The result of one command: what it found, what the user reads, and how the program
// ends. Written as text (the verdict, or for a failure what went wrong, and what to do,
// on standard output; the status found on standard error) or as one JSON object.
#pragma once

#include "CableRun.h"
#include "Outcome.h"
#include "RunMeaning.h"
#include "PortEntry.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace ctl {

struct Report {
    std::string command;                // "status", "supply"
    std::optional<double> setting;      // supply: the setting in volts, 0 for stop
    std::optional<Outcome> outcome;     // absent when an interruption came before anything ran
    std::string verdict;                // what the user reads: the window's words where it has them;
                                        // empty for a failure that `error` explains
    std::optional<core::Verdict> cableVerdict;  // status, activate: the verdict reached, or
                                                // not detected; absent for a port error
    std::string port;                   // the port talked to, or empty
    std::vector<ports::PortEntry> ports;  // the ports that list found
    std::optional<core::CableRun> run;  // what the cable operation found, when one ran
    std::optional<core::RunMeaning> meaning;  // and what that means (core::meaningOf)
    std::string error;                  // why the port or a command failed, and what to do
    std::string detail;                 // more for the user after the answer: the ports to
                                        // choose from, what to do next
    bool stopped = false;               // an interruption stopped the run before it changed
                                        // the supply: what it read so far does not stand
};

// The report of a command line that could not be run: exit status 2, `error` saying why.
Report usageReport(const std::string& usageError);

// The program's exit status: the outcome's, or the interruption's when one came.
int exitStatusOf(const Report& report);

void writeText(const Report& report, std::ostream& out, std::ostream& err);
void writeJson(const Report& report, std::ostream& out);

// What the user is told when an interruption came: the state the supply was left in.
std::string interruptionMessage(const Report& report);

}  // namespace ctl
