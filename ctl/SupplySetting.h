// A supply setting as people write it on a command line: "8", "8.0", "8V", "10.40" are
// one value, "off" is "stop". A decimal comma is answered with the way to write it.
#pragma once

#include <string>

namespace ctl {

struct SupplySettingRead {
    int item = -1;        // place in the supply choice ("stop" = 0), -1 when not a setting
    std::string problem;  // why not, for the user, with the value quoted
};

SupplySettingRead readSupplySetting(const std::string& written);

// "stop, 4.5, 5.2, 5.5, 8 or 10.4": the settings as a user writes them.
std::string supplySettingChoices();
// "4.0, 5.0, 5.2, 7.0 or 9.0": below these the voltages, in order, are not delivered.
std::string supplyThresholds();

// The setting of a place in the supply choice as the program writes it: "stop", "4.5", ...,
// "10.4"; and its voltage, 0 for "stop".
std::string settingText(int item);
double settingVolts(int item);

}  // namespace ctl
