// The text of --help, written for a terminal and for help2man alike.
#pragma once

#include <string>

namespace ctl {

std::string helpText();
std::string versionText();  // "tarvo_k7_ctl 1.01"

}  // namespace ctl
