// What the window program does with its command line before any window exists:
// --help and --version are answered on the terminal (no display needed), anything the
// program does not know ends it with a one-line error. The Qt toolkit's own options
// (-platform, -style, ...) are let through for QApplication.
#pragma once

#include <optional>

namespace app {

// Exit code the program ends with when the command line was answered here (help,
// version, usage error); nothing when the window should start.
std::optional<int> answerCommandLine(int argc, char* const argv[]);

}  // namespace app
