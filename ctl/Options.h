// The command line: what its words ask for, --help and --version, and the usage errors
// in the user's words.
#pragma once

#include "Invocation.h"

#include <optional>
#include <string>

namespace ctl {

struct CommandLine {
    std::optional<Invocation> invocation;  // absent when there is nothing to run
    int exitCode = 0;                      // then: how the program ends
    std::string usageError;                // what is wrong with the line, when something is
    bool json = false;                     // --json was asked for, on a wrong line too
};

// Parses the arguments. --help, --version and the help command are answered here (exit
// status 0); a wrong line (an unknown command or option, a bad value, an option that does
// not go with the command, a --port that names no serial port on this platform) leaves its
// usage error for the caller to report (exit status 2).
CommandLine parseCommandLine(int argc, const char* const* argv);

// "tarvo_k7_ctl: WHAT (see tarvo_k7_ctl --help)", the line a usage error gets.
std::string usageLine(const std::string& what);

}  // namespace ctl
