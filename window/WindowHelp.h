// The window program's --help and --version texts in the words of the system it runs on:
// the Linux window prints its help on the terminal; the Windows window shows a text written
// for a message box (paragraphs the box wraps, the keys as a table of tab stops).
#pragma once

#include <string>

namespace window {

std::string helpText();
std::string versionText();  // "tarvo_k7_power 1.2.3"

}  // namespace window
