#include "OpenFailure.h"

#include "PortAccess.h"
#include "ProgramIdentity.h"

namespace core {

namespace {
std::string permissionDeniedMessage(const std::string& portName, const std::string& devicePath)
{
    return "Serial port " + portName + " not available (permission denied)...\n" + permissionFix(devicePath);
}
}  // namespace

std::string permissionFix(const std::string& devicePath)
{
    const std::string group = groupThatMayUse(devicePath);
    if (group.empty())
        return "Install the device rule " TARVO_DEVICE_RULE_FILE " and plug the cable in again.";
    return "Add your user to the group " + group + ", which owns " + devicePath +
           ", then log in again, or install the device rule " TARVO_DEVICE_RULE_FILE " and plug the cable in again.";
}

std::string openFailureMessage(const serial::SerialError& failure, const std::string& portName, const std::string& devicePath,
                               int baudRate)
{
    switch (failure.cause) {
    case serial::SerialFault::PermissionDenied:
        return permissionDeniedMessage(portName, devicePath);
    case serial::SerialFault::NotFound:
        return "Serial port " + portName + " not available (maybe removed)...";
    case serial::SerialFault::InUse:
        // The holders, when known, come after the text the user knows.
        return "Serial port " + portName + " not available (maybe in used)..." +
               (failure.holders.empty() ? "" : " " + failure.holders);
    case serial::SerialFault::RateRefused:
        return "Serial port " + portName + " is not able to communicate at " + std::to_string(baudRate) + " bauds...";
    case serial::SerialFault::SettingsRefused:
        return "Serial port " + portName + " refused its settings (maybe no serial port)...";
    default:
        return failure.what();
    }
}

bool isPermissionDenied(const serial::SerialError& failure)
{
    return failure.cause == serial::SerialFault::PermissionDenied;
}

}  // namespace core
