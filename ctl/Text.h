// The cable's texts as a terminal shows them.
#pragma once

#include "TerminalSafe.h"

#include <string>

namespace ctl {

// The text with the line ends of the platform's text output ("\r\n" becomes "\n").
std::string plainLines(std::string text);

// Text that came from a device or another process, as every text output shows it.
using text::terminalSafe;

// " TARVO K7 cable not detected..." as "TARVO K7 cable not detected...": a window's text
// without the blanks that lead it.
std::string withoutLeadingBlanks(const std::string& text);

}  // namespace ctl
