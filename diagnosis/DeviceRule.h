// The udev rule that lets the user at the computer open the cable's port and keeps
// ModemManager away from it: whether it matches a device, and the line that would.
#pragma once

#include "ProgramIdentity.h"

#include <map>
#include <string>

namespace diagnosis {

// The rule as the tool installs it.
const std::string& shippedRuleText();
inline constexpr const char* kRuleFileName = TARVO_DEVICE_RULE_FILE;

// A USB device's attributes as udev's ATTRS{} sees them: "product", "idVendor", ...
using UsbAttributes = std::map<std::string, std::string>;

// Whether a tty line of `ruleText` matches all its ATTRS{} against `attributes` (udev's
// patterns: *, ?, [...] and alternatives with |).
bool ruleMatches(const std::string& ruleText, const UsbAttributes& attributes);

// The rule's tty line with its ATTRS{} matches replaced by the device's vendor and
// product IDs: the line that would match it.
std::string ruleLineFor(const std::string& ruleText, const std::string& vendorId, const std::string& productId);

}  // namespace diagnosis
