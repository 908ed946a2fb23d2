#include "HolderNames.h"

#include "TerminalSafe.h"

namespace serial {

std::string holderList(const std::vector<DeviceHolder>& holders)
{
    std::string list;
    for (std::size_t i = 0; i < holders.size(); ++i) {
        if (i > 0)
            list += i + 1 == holders.size() ? " and " : ", ";
        list += text::terminalSafe(holders[i].name) + " (process " + std::to_string(holders[i].pid) + ")";
    }
    return list;
}

std::string holdersSentence(const std::vector<DeviceHolder>& holders)
{
    return holders.empty() ? std::string() : "Held by " + holderList(holders) + ".";
}

}  // namespace serial
