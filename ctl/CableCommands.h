// Runs one command of the command line through the core and reports what it found.
#pragma once

#include "Invocation.h"
#include "Report.h"

#include <ostream>

namespace ctl {

// Progress goes to `progressOut` as the command runs.
Report runCommand(const Invocation& invocation, std::ostream& progressOut);

}  // namespace ctl
