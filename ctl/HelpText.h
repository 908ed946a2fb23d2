// The text of --help, written for a terminal and for help2man alike.
#pragma once

#include "HelpLayout.h"

#include <string>
#include <string_view>
#include <vector>

namespace ctl {

inline constexpr std::string_view kProgramUsage = "tarvo_k7_ctl [--port NAME] [--json] COMMAND";

std::string helpText();
// The exit statuses of the whole program, the last block of helpText().
std::vector<ExitStatusHelp> programExitStatuses();
std::string versionText();  // "tarvo_k7_ctl 1.01"

}  // namespace ctl
