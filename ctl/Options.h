// The command line: options and commands parsed with CLI11, --help and --version.
#pragma once

#include "Invocation.h"

#include <optional>

namespace ctl {

// Parses the arguments. Returns the invocation, or nothing when the program has already
// answered (--help, --version: exit status 0; a usage error on standard error: 2), in
// which case `exitCode` holds the status to end with.
std::optional<Invocation> parseCommandLine(int argc, const char* const* argv, int& exitCode);

}  // namespace ctl
