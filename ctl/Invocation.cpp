#include "Invocation.h"

#include <array>

namespace ctl {

namespace {
const std::array<const char*, 6> supplySettings = {"stop", "4.5", "5.2", "5.5", "8", "10.4"};
}

std::string commandText(const Invocation& invocation)
{
    switch (invocation.command) {
    case Command::List:
        return "list";
    case Command::Status:
        return "status";
    case Command::Activate:
        return "activate";
    case Command::Supply:
        return std::string("supply ") + supplySettings.at(std::size_t(invocation.supplyItem));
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

}  // namespace ctl
