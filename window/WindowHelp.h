// The window program's --help and --version texts, one text for both windows with the
// words of the system it runs on: the Linux window prints them, the Windows window shows
// them in a box.
#pragma once

#include <string>

namespace window {

std::string helpText();
std::string versionText();  // "tarvo_k7_power 1.2.3"

}  // namespace window
