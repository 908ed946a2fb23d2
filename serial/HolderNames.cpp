#include "HolderNames.h"

std::string holderList(const std::vector<DeviceHolder>& holders)
{
    std::string text;
    for (std::size_t i = 0; i < holders.size(); ++i) {
        if (i > 0)
            text += i + 1 == holders.size() ? " and " : ", ";
        text += holders[i].name + " (process " + std::to_string(holders[i].pid) + ")";
    }
    return text;
}

std::string holdersSentence(const std::vector<DeviceHolder>& holders)
{
    return holders.empty() ? std::string() : "Held by " + holderList(holders) + ".";
}
