#include "Invocation.h"

#include "SupplySetting.h"

namespace ctl {

std::string commandName(Command command)
{
    switch (command) {
    case Command::List:
        return "list";
    case Command::Status:
        return "status";
    case Command::Activate:
        return "activate";
    case Command::Supply:
        return "supply";
    case Command::Reset:
        return "reset";
    case Command::StoreDefault:
        return "store-default";
    case Command::Off:
        return "off";
    case Command::Doctor:
        return "doctor";
    }
    return {};
}

std::string commandText(const Invocation& invocation)
{
    if (invocation.command == Command::Supply)
        return commandName(invocation.command) + " " + settingText(invocation.supplyItem);
    return commandName(invocation.command);
}

}  // namespace ctl
