// The help of one command (help COMMAND, COMMAND --help): its usage line, what it does,
// the options it takes and the exit statuses it ends with.
#pragma once

#include "HelpLayout.h"

#include <string>
#include <string_view>
#include <vector>

namespace ctl {

struct CommandHelp {
    std::string_view name;
    std::string_view usage;  // what follows the program's name
    std::string description;  // what it does, in lines as the help breaks them
    std::vector<OptionHelp> options;  // --help last
    // Its own exit statuses; every command also has 2, 6 and the interruptions' (--help).
    std::vector<ExitStatusHelp> exitStatuses;
};

// Every command, in the order the help lists them, and "help" last.
const std::vector<CommandHelp>& commandHelps();

// `commandWord`: a command's name, or "help"; empty for any other word.
std::string commandHelpText(std::string_view commandWord);

}  // namespace ctl
