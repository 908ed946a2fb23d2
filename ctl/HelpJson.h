// The help command with --json: the help as one object, for a script that finds out what the
// program offers (its commands, their options and exit statuses, and the whole program's).
#pragma once

#include <ostream>
#include <string_view>

namespace ctl {

// `topic`: the command whose help was asked for ("help supply"); empty: every command.
void writeHelpJson(std::string_view topic, std::ostream& out);

}  // namespace ctl
