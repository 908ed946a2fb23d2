#include "Invocation.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace ctl {

namespace {
const std::array<const char*, 6> supplySettings = {"stop", "4.5", "5.2", "5.5", "8", "10.4"};
}

int supplyItemOf(std::string setting)
{
    std::transform(setting.begin(), setting.end(), setting.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (setting.size() > 1 && setting.back() == 'v')
        setting.pop_back();
    const auto found = std::find(supplySettings.begin(), supplySettings.end(), setting);
    return found == supplySettings.end() ? -1 : int(found - supplySettings.begin());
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
