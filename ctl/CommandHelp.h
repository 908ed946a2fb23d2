// The help of one command (help COMMAND, COMMAND --help): its usage line, what it does,
// the options it takes and the exit statuses it ends with.
#pragma once

#include <string>
#include <string_view>

namespace ctl {

// `commandWord`: a command's name, or "help"; empty for any other word.
std::string commandHelpText(std::string_view commandWord);

}  // namespace ctl
