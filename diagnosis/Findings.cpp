#include "Findings.h"

#include "DeviceRule.h"
#include "SerialChips.h"

#include <algorithm>

namespace diagnosis {

namespace {

const std::string kRuleName = kRuleFileName;
const std::string kReplug = "then plug the cable in again.";

bool isBrltty(const Process& process)
{
    return process.name.rfind("brltty", 0) == 0;
}

// The Linux driver that serves a chip maker's adapters, for the fix of a missing one.
std::string driverFor(const UsbSerialDevice& device)
{
    const SerialChip* chip = serialChipOf(device.vendorId);
    return chip ? chip->linuxDriver : "cdc_acm";
}

// "FTDI" for the fix of a missing Windows driver; the vendor ID for a maker not known here.
std::string chipMaker(const UsbSerialDevice& device)
{
    const SerialChip* chip = serialChipOf(device.vendorId);
    return chip ? chip->maker : "USB vendor ID " + device.vendorId;
}

// Why a device has no port: the finding, and the same in a few words with the fix or
// where to find it ("has no serial driver: ...").
struct PortlessCause {
    Finding finding;
    std::string brief;
};

PortlessCause usbfsClaim(const UsbSerialDevice& device)
{
    const auto brltty = std::find_if(device.claimants.begin(), device.claimants.end(), isBrltty);
    if (brltty != device.claimants.end())
        return {{true,
                "The braille display service brltty (process " + std::to_string(brltty->pid) +
                    ") took its interface through usbfs, so it has no serial port.",
                "If no braille display is used here, stop it for good with \"sudo systemctl mask --now "
                "brltty-udev.service brltty.service\" (or \"sudo apt remove brltty\"), " + kReplug},
                "is taken by the braille service brltty: tarvo_k7_ctl doctor tells the fix"};
    if (!device.claimants.empty())
        return {{true, serial::holderList(device.claimants) + " took its interface through usbfs, so it has no serial port.",
                "Close that program, " + kReplug}, "is taken by " + serial::holderList(device.claimants) + ": close it, replug"};
    return {{true, "Another program took its interface through usbfs, so it has no serial port.",
            "Run the doctor with sudo to see which one, close it, " + kReplug},
            "is taken by another program: tarvo_k7_ctl doctor tells more"};
}

PortlessCause noDriver(const UsbSerialDevice& device, const MachineFacts& machine)
{
    if (!machine.usesUdev)
        return {{true, "Windows has no driver for it, so it has no COM port.",
                "Install the virtual COM port driver of the cable's chip maker (" + chipMaker(device) + "), " +
                    kReplug},
                "has no driver: install the COM port driver of " + chipMaker(device)};
    return {{true, "No serial driver is bound to it, so it has no serial port.",
            "Plug it in again; if it stays without a port, load the driver with \"sudo modprobe " +
                driverFor(device) + "\"."},
            "has no serial driver: \"sudo modprobe " + driverFor(device) + "\""};
}

PortlessCause portlessCause(const UsbSerialDevice& device, const MachineFacts& machine)
{
    return device.claimedThroughUsbfs ? usbfsClaim(device) : noDriver(device, machine);
}

// This user's access to the port's node.
Finding access(const UsbSerialDevice& device, const MachineFacts& machine)
{
    const NodeAccess& node = device.access;
    const std::string ruleFix = machine.installedRule.empty()
                                    ? "install the device rule " + kRuleName + " (it comes with the package)"
                                    : "make the device rule match it (see below)";
    if (node.mayOpen) {
        std::string how;
        if (node.asRoot)
            how = "as root";
        else if (node.userAcl)
            how = "through an ACL for the user at this computer (uaccess)";
        else if (node.isOwner)
            how = "as its owner";
        else if (node.inGroup && node.groupMayUse)
            how = "as a member of the group " + node.group;
        else
            how = "by the node's mode";
        return {false, "You may open " + node.node + " (" + how + ").", {}};
    }
    Finding finding{true, "You may not open " + node.node + ".", {}};
    if (!node.group.empty() && node.groupMayUse && !node.inGroup)
        finding.fix = "Add yourself to the group " + node.group + " (\"sudo usermod -aG " + node.group +
                      " $USER\"), then log in again; or " + ruleFix + ", " + kReplug;
    else
        finding.fix = "Ask the administrator to " + ruleFix + ", " + kReplug;
    return finding;
}

Finding rule(const UsbSerialDevice& device, const MachineFacts& machine)
{
    const std::string line = ruleLineFor(machine.ruleText, device.vendorId, device.productId);
    if (device.ruleMatches && !machine.installedRule.empty())
        return {false, "The device rule " + machine.installedRule + " matches it.", {}};
    const std::string where = machine.installedRule.empty() ? "The device rule " + kRuleName + " is not installed"
                                                            : "The device rule " + machine.installedRule;
    if (device.ruleMatches)
        return {false, where + "; once it is, it matches this adapter.",
                "Install the package tarvo-k7-power (it brings the rule), " + kReplug};
    const std::string etcRule = "/etc/udev/rules.d/" + kRuleName;
    std::string fix = "Add this line to " + etcRule;
    if (!machine.installedRule.empty() && machine.installedRule != etcRule)
        fix = "Copy " + machine.installedRule + " to /etc/udev/rules.d/ (the copy replaces it) and add this line to the copy";
    return {false, where + (machine.installedRule.empty() ? "; it would not match this adapter either."
                                                         : " does not match this adapter."),
            fix + ", then run \"sudo udevadm control --reload && sudo udevadm trigger\": " + line};
}

}  // namespace

std::string headingOf(const UsbSerialDevice& device)
{
    std::string what = device.product.empty() ? "USB device" : device.product;
    what += " (" + device.vendorId + ":" + device.productId;
    if (!device.manufacturer.empty())
        what += ", " + device.manufacturer;
    if (!device.port.empty() && !device.driver.empty())
        what += ", driver " + device.driver;
    what += ")";
    if (device.port.empty())
        return "USB device " + device.location + ": " + what + ", no serial port";
    return device.port + ": " + what;
}

std::vector<Finding> findingsFor(const UsbSerialDevice& device, const MachineFacts& machine)
{
    std::vector<Finding> findings;
    if (device.port.empty()) {
        findings.push_back(portlessCause(device, machine).finding);
        if (machine.usesUdev)
            findings.push_back(rule(device, machine));
        return findings;
    }
    if (device.busy)
        findings.push_back({true, "Another program has " + device.port + " open.",
                            "Close the program that uses it (a terminal or the relay's own software), then try again."});
    if (!device.holders.empty())
        findings.push_back({true, "Held open by " + serial::holderList(device.holders) + ".",
                            "Close that program, or end it: kill " + std::to_string(device.holders.front().pid) + "."});
    if (!machine.usesUdev)
        return findings;
    if (!machine.modemManager.empty() && !device.modemManagerIgnores)
        findings.push_back({true,
                            "ModemManager (process " + std::to_string(machine.modemManager.front().pid) +
                                ") runs and is not told to leave this port alone: it may send it modem commands.",
                            "Install the device rule " + kRuleName +
                                " (it marks the port ID_MM_DEVICE_IGNORE) and plug the cable in again, or "
                                "stop ModemManager with \"sudo systemctl stop ModemManager\"."});
    findings.push_back(access(device, machine));
    findings.push_back(rule(device, machine));
    return findings;
}

bool portReady(const UsbSerialDevice& device, const std::vector<Finding>& findings)
{
    return !device.port.empty() &&
           std::none_of(findings.begin(), findings.end(), [](const Finding& f) { return f.blocks; });
}

namespace {
// The first device that looks like a USB serial adapter without a port.
const UsbSerialDevice* deviceWithoutPort(const MachineFacts& machine)
{
    for (const UsbSerialDevice& device : machine.devices) {
        if (device.port.empty())
            return &device;
    }
    return nullptr;
}

std::string adapterId(const UsbSerialDevice& device)
{
    return device.vendorId + ":" + device.productId;
}
}  // namespace

std::string noPortCause(const MachineFacts& machine)
{
    const UsbSerialDevice* device = deviceWithoutPort(machine);
    if (!device)
        return {};
    const Finding cause = portlessCause(*device, machine).finding;
    return "A USB serial adapter (" + adapterId(*device) + ") is plugged in without a port: " + cause.text + " " +
           cause.fix;
}

std::string noPortCauseLine(const MachineFacts& machine)
{
    const UsbSerialDevice* device = deviceWithoutPort(machine);
    if (!device)
        return {};
    return "USB adapter " + adapterId(*device) + " " + portlessCause(*device, machine).brief + ".";
}

}  // namespace diagnosis
