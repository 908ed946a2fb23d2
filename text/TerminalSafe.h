// Text that came from outside the program (a USB product string, a reply of the cable, the
// command name of another process) as every output shows it: one rule for all of them.
// Qt-free and at the bottom of the layers, so the serial component, the diagnosis and
// every program can use it.
#pragma once

#include <cstddef>
#include <string>

namespace text {

// One piece of outside text, made safe for a terminal: every control character (line
// breaks included), every character that reorders or hides text (bidirectional
// embeddings, overrides and isolates, zero-width characters) and every byte that is not
// UTF-8 shows as an escape ("\x1B", "\x0A", "\u202E"). So a device can neither move the
// cursor, recolour or retitle the terminal, nor print a line of its own or turn the rest
// of a line around. An escape is printable itself: safe text passes unchanged.
std::string terminalSafe(const std::string& text);

// The start of an outside text as a message quotes it: its first `length` bytes (never
// half a character) made safe as above, then "..." when there was more.
std::string terminalSafeExcerpt(const std::string& text, std::size_t length);

// The program's own text of several lines, with outside text in it that was made safe
// (terminalSafe) where it was put in: the same, but its line feeds stay line feeds.
std::string terminalSafeLines(const std::string& text);

// JSON as a serializer wrote it (UTF-8, control characters below U+0020 escaped): every
// other character terminalSafe escapes (DEL, the C1 controls, the characters that
// reorder or hide text) becomes a JSON escape ("\u202e") too, so a script that prints a
// field, or a person who reads the object, sees them. The data stays the same.
std::string jsonSafe(const std::string& json);

}  // namespace text
