// What the command line asks for.
#pragma once

#include <array>
#include <string>

namespace ctl {

enum class Command { List, Status, Activate, Supply, Reset, StoreDefault, Off, Doctor };
// In the order the help and the messages list them.
inline constexpr std::array<Command, 8> allCommands = {Command::List,   Command::Status,       Command::Activate,
                                                       Command::Supply, Command::Reset,        Command::StoreDefault,
                                                       Command::Off,    Command::Doctor};

struct Invocation {
    Command command = Command::Status;
    int supplyItem = 0;  // for Supply: the setting's place in the supply choice, "stop" = 0
    std::string port;    // as given to --port; empty: the lone USB serial port
    bool json = false;
    bool probe = false;  // doctor: identify the cable on the ports that are free
    std::string trace;   // --trace: where to record what went over the line; empty: nowhere
};

// The command's name, "status", "supply", and the command as a user types it, "supply 10.4".
std::string commandName(Command command);
std::string commandText(const Invocation& invocation);

}  // namespace ctl
