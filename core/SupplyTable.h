// The supply on pin 9 as one table: the settings the supply choice offers (caption,
// command, voltage, threshold), the other commands that act on the supply with their
// pauses, and which of the cable's commands change the supply at all. Every front end
// and the core read it from here.
#pragma once

#include "CableProtocol.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// One setting of the supply choice.
struct SupplySetting {
    std::string_view caption;  // as the supply choice shows it: "4.5V"
    std::string_view command;  // "m4"
    int tenthsOfVolt;          // 45; 0 for Stop
    // With the supply on, a measured value below this (strictly) means the setting is not
    // delivered and the choice gives it up. Stop is never given up.
    double threshold;
};

// By item of the supply choice: "Stop" first, then the five voltages from low to high.
inline constexpr std::array<SupplySetting, 6> supplySettings{{
    {"Stop", "m0", 0, 0.0},
    {"4.5V", "m4", 45, 4.0},
    {"5.2V", "m5", 52, 5.0},
    {"5.5V", "m6", 55, 5.2},
    {"8V", "m8", 80, 7.0},
    {"10.4V", "m9", 104, 9.0},
}};
inline constexpr int supplyChoiceCount = int(supplySettings.size());
inline constexpr int stopItem = 0;
inline constexpr int highestItem = supplyChoiceCount - 1;  // 10.4 V, what Activate switches on

// The supply choice's captions as texts, in item order.
inline const std::array<std::string, supplySettings.size()> supplyChoiceLabels = [] {
    std::array<std::string, supplySettings.size()> labels;
    for (std::size_t item = 0; item < supplySettings.size(); ++item)
        labels[item] = std::string(supplySettings[item].caption);
    return labels;
}();

// A setting's voltage as people write it: "4.5", "5.2", "8", "10.4" (empty for Stop).
inline std::string settingVoltsText(int item)
{
    const int tenths = supplySettings.at(std::size_t(item)).tenthsOfVolt;
    if (tenths == 0)
        return {};
    // append(), not a literal + a temporary: MinGW's GCC 12 at -O3 takes the latter for an
    // overlapping copy (-Wrestrict) and the Windows build treats warnings as errors.
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10)
        text.append(".").append(std::to_string(tenths % 10));
    return text;
}

// What Activate switches on, as people write it: "10.4 V".
inline std::string activateVoltsText()
{
    std::string text = settingVoltsText(highestItem);
    text.append(" V");
    return text;
}

// What a command does to the supply on pin 9, as whoever sends it tells the channel: the
// channel stops a run only before the first command that changes it, and rules out other
// holders of the port before that command goes out.
enum class SupplyEffect {
    None,     // it only asks the cable (identity, version, state, voltage)
    Changes,  // it acts on the supply: every command of this table
};

// A command that acts on the supply and has no reply: the cable acts within the pause
// after it, which a byte arriving ends early.
struct SupplyCommand {
    std::string command;
    int pauseMs;
    bool reportsLink;           // the DSR link is reported as the operation ends
    bool needsFirmwareVersion;  // not offered for a prototype cable (no firmware version)
};

// The user's operations on the supply.
inline SupplyCommand supplyChoice(int item)
{
    return {std::string(supplySettings.at(std::size_t(item)).command), CableProtocol::Pause::afterVoltageChoice,
            false, false};
}
inline const SupplyCommand resetSupply{"mR", CableProtocol::Pause::afterSupplySetting, true, false};
inline const SupplyCommand storeDefault{"mE", CableProtocol::Pause::afterSupplySetting, true, true};
inline const SupplyCommand powerOff{"m0", CableProtocol::Pause::afterSwitching, false, false};

// Activate's own: on at 10.4 V with a longer pause; when no powered relay comes up, off
// with the choice's pause and the reset with the longer one.
inline const SupplyCommand activateSwitchOn{std::string(supplySettings[highestItem].command),
                                            CableProtocol::Pause::afterSwitching, false, false};
inline const SupplyCommand activateSwitchOff{std::string(supplySettings[stopItem].command),
                                             CableProtocol::Pause::afterVoltageChoice, false, false};
inline const SupplyCommand activateReset{"mR", CableProtocol::Pause::afterSwitching, false, false};

// Whether a command seen on the line acts on the supply: every command but the ones that
// only ask the cable (identity, version, state, voltage). A command the table does not
// know counts as acting on it, so that nothing unknown is taken for harmless.
inline bool changesTheSupply(std::string_view command)
{
    return !CableProtocol::isQuestion(command);
}

}  // namespace core
