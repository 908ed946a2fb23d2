// Text that came from outside the program (a USB product string, a reply of the cable, the
// command name of another process) as every text output shows it: one rule for all of
// them. Qt-free and at the bottom of the layers, so the serial component, the diagnosis
// and every program can use it.
#pragma once

#include <string>

namespace text {

// The text made safe for a terminal: every control character but the line end, and every
// byte that is not UTF-8, shows as an escape ("\x1B", "\u009B"), so a device cannot move
// the cursor, recolour or retitle the technician's terminal. An escape is printable
// itself: safe text passes unchanged.
std::string terminalSafe(const std::string& text);

}  // namespace text
