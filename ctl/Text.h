// The cable's texts as a terminal shows them.
#pragma once

#include <string>

namespace ctl {

// The text with the line ends of the platform's text output ("\r\n" becomes "\n").
std::string plainLines(std::string text);

// Text that came from a device (a USB product string, a reply of the cable), made safe for
// a terminal: every control character but the line end, and every byte that is not
// UTF-8, shows as an escape ("\x1B", "\u009B"), so a device cannot move the cursor,
// recolour or retitle the technician's terminal.
std::string terminalSafe(const std::string& text);

// " ON" as "ON", " 5.2V" as "5.2V": a panel text without the blanks that lead it.
std::string withoutLeadingBlanks(const std::string& text);

}  // namespace ctl
