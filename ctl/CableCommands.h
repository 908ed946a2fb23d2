// Runs one command of the command line through the core and reports what it found.
#pragma once

#include "CommandChannel.h"
#include "ConsoleProgress.h"
#include "Invocation.h"
#include "Report.h"

#include <ostream>

namespace ctl {

// Progress goes to `progressOut` as the command runs.
Report runCommand(const Invocation& invocation, std::ostream& progressOut);

// The cable operation of `invocation` on `port` through `channel`, judged as the program
// reports it (core::meaningOf). Raises nothing: a failure that stops the operation is in
// the report, and the meaning says whether the port went away under it (`listedWhenChosen`:
// the port was among the USB serial ports when it was chosen, so one no longer listed after
// a failed run was unplugged).
Report runOnChannel(const Invocation& invocation, const std::string& port, core::CommandChannel& channel,
                    ConsoleProgress& progress, bool listedWhenChosen = false);

}  // namespace ctl
