// The cable's texts as a terminal shows them.
#pragma once

#include "TerminalSafe.h"

#include <string>

namespace ctl {

// The text with the line ends of the platform's text output ("\r\n" becomes "\n").
std::string plainLines(std::string text);

// Text that came from a device or another process, as every text output shows it: one
// line of it, or the program's own lines with such text made safe where it was put in;
// and a JSON object as written, with the characters that reorder or hide text escaped.
using text::jsonSafe;
using text::terminalSafe;
using text::terminalSafeLines;

// "'ttyUSB0'": a word of the command line as a message quotes it, made safe and cut to
// its first 40 bytes (then "...") so that a long one does not bury the message.
std::string quotedWord(const std::string& word);

// " TARVO K7 cable not detected..." as "TARVO K7 cable not detected...": a window's text
// without the blanks that lead it.
std::string withoutLeadingBlanks(const std::string& text);

}  // namespace ctl
