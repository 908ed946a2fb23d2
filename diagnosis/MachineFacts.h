// What the machine shows about its USB serial adapters, gathered without sending anything
// to any port and without changing anything. One file per platform fills it in.
#pragma once

#include "HolderNames.h"

#include <string>
#include <vector>

namespace diagnosis {

// A program, by process id and command name ("brltty").
using Process = serial::DeviceHolder;

// This user's access to a port's device node (Linux).
struct NodeAccess {
    std::string node;          // "/dev/ttyUSB0"
    bool exists = false;
    bool mayOpen = false;      // this user may read and write it
    bool asRoot = false;       // this user is root, whom no mode keeps out
    bool isOwner = false;
    std::string group;         // the node's group ("dialout"); empty for root's group
    bool groupMayUse = false;  // the group may read and write it
    bool inGroup = false;      // this user is a member of that group
    bool userAcl = false;      // an ACL entry names this user (what the uaccess tag gives)
};

// A USB serial adapter, or a USB device that looks like one but has no port.
struct UsbSerialDevice {
    std::string location;      // where it sits: "1-2" (sysfs), the instance ID on Windows
    std::string vendorId;      // "0403"
    std::string productId;     // "6001"
    std::string manufacturer;
    std::string product;       // the product string the device reports ("TARVO K7")
    std::string port;          // "ttyUSB0", "COM5"; empty when it has none
    std::string driver;        // driver of its serial interface; empty when none is bound
    bool claimedThroughUsbfs = false;  // a program took the interface for itself
    std::vector<Process> claimants;    // who holds the USB device node then (when visible)
    bool modemManagerIgnores = false;  // the port carries ID_MM_DEVICE_IGNORE
    bool ruleMatches = false;          // the device rule in force matches it
    NodeAccess access;
    std::vector<Process> holders;      // other programs that have the port open
    bool busy = false;                 // Windows: the port would not open, another program has it
};

struct MachineFacts {
    bool usesUdev = false;              // the rule, ModemManager and node access apply
    std::vector<UsbSerialDevice> devices;
    std::vector<Process> modemManager;  // ModemManager processes running
    std::string installedRule;          // path of the installed device rule; empty when none
    std::string ruleText;               // that rule, or the one the tool installs when none is
};

// How much of the machine to look at: everything (the doctor), or only the USB serial
// adapters that have no port, which is what the window needs once a second while it lists
// none: no look at other processes (ModemManager, who holds a port), no port opened.
enum class Look { Everything, AdaptersWithoutPort };

MachineFacts lookAtMachine(Look look = Look::Everything);

// Other programs that have the port open, when this user may see them (Linux); none on
// Windows, which does not tell.
std::vector<Process> portHolders(const std::string& devicePath);

}  // namespace diagnosis
