// Linux: the USB devices in sysfs, their ttys and interface drivers, the device nodes'
// owners, modes and ACLs, the udev properties of the ports, and the processes in /proc.
// Only reads; no port is opened.
#include "MachineFacts.h"

#include "DeviceHolders.h"
#include "DeviceRule.h"
#include "SerialChips.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace diagnosis {

namespace {

const std::string kUsbDevices = "/sys/bus/usb/devices/";

// A small file's text without its trailing newlines; empty when it cannot be read.
std::string readText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string result = text.str();
    while (!result.empty() && result.back() == '\n')
        result.pop_back();
    return result;
}

std::string linkTarget(const std::string& path)
{
    char target[4096];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, std::size_t(length)) : std::string();
}

std::string baseName(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

std::vector<std::string> entriesOf(const std::string& directory)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(directory.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Interface {
    std::string name;    // "1-2:1.0"
    std::string driver;  // empty when none is bound
    std::string interfaceClass;
};

std::vector<Interface> interfacesOf(const std::string& device)
{
    std::vector<Interface> interfaces;
    for (const std::string& name : entriesOf(kUsbDevices + device)) {
        if (name.rfind(device + ":", 0) != 0)
            continue;
        const std::string path = kUsbDevices + device + "/" + name;
        interfaces.push_back({name, baseName(linkTarget(path + "/driver")), readText(path + "/bInterfaceClass")});
    }
    return interfaces;
}

// The tty below one of the device's interfaces ("ttyUSB0"); empty when it has none.
std::string ttyOf(const std::string& device)
{
    for (const std::string& tty : entriesOf("/sys/class/tty")) {
        if (linkTarget("/sys/class/tty/" + tty).find("/" + device + "/" + device + ":") != std::string::npos)
            return tty;
    }
    return {};
}

// A udev property of a device: from udev's database, else from the kernel's uevent file.
bool hasProperty(const std::string& sysPath, const std::string& property)
{
    const std::string number = readText(sysPath + "/dev");
    std::istringstream database(readText("/run/udev/data/c" + number));
    std::string line;
    while (std::getline(database, line)) {
        if (line == "E:" + property)
            return true;
    }
    std::istringstream uevent(readText(sysPath + "/uevent"));
    while (std::getline(uevent, line)) {
        if (line == property)
            return true;
    }
    return false;
}

bool memberOf(gid_t group)
{
    if (getegid() == group)
        return true;
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? std::size_t(count) : 0);
    if (count > 0 && getgroups(count, groups.data()) == count)
        return std::find(groups.begin(), groups.end(), group) != groups.end();
    return false;
}

std::string groupName(gid_t id)
{
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(id, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::to_string(id);
    return found->gr_name;
}

// Whether the node's access ACL has an entry for this user that lets it read and write,
// as systemd-logind's uaccess gives the user at the seat. The xattr is a version word,
// then entries of tag (16 bits), permissions (16 bits) and id (32 bits).
bool userAclEntry(const std::string& node)
{
    unsigned char buffer[1024];
    const ssize_t size = ::getxattr(node.c_str(), "system.posix_acl_access", buffer, sizeof buffer);
    constexpr unsigned userTag = 0x02, readWrite = 0x06;
    for (ssize_t at = 4; at + 8 <= size; at += 8) {
        const unsigned tag = buffer[at] | buffer[at + 1] << 8;
        const unsigned permissions = buffer[at + 2] | buffer[at + 3] << 8;
        const unsigned id = buffer[at + 4] | buffer[at + 5] << 8 | buffer[at + 6] << 16 | unsigned(buffer[at + 7]) << 24;
        if (tag == userTag && id == geteuid() && (permissions & readWrite) == readWrite)
            return true;
    }
    return false;
}

NodeAccess accessOf(const std::string& node)
{
    NodeAccess access;
    access.node = node;
    struct stat st {};
    if (::stat(node.c_str(), &st) != 0)
        return access;
    access.exists = true;
    access.mayOpen = ::access(node.c_str(), R_OK | W_OK) == 0;
    access.asRoot = geteuid() == 0;
    access.isOwner = st.st_uid == geteuid();
    if (st.st_gid != 0) {
        access.group = groupName(st.st_gid);
        access.groupMayUse = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
        access.inGroup = memberOf(st.st_gid);
    }
    access.userAcl = userAclEntry(node);
    return access;
}

std::vector<Process> holdersOf(const std::string& node)
{
    struct stat st {};
    if (::stat(node.c_str(), &st) != 0)
        return {};
    return serial::deviceHolders(st);
}

// /dev/bus/usb/001/002, through which a program claims an interface with usbfs.
std::string usbNodeOf(const std::string& device)
{
    char node[64];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", std::atoi(readText(kUsbDevices + device + "/busnum").c_str()),
                  std::atoi(readText(kUsbDevices + device + "/devnum").c_str()));
    return node;
}

// The USB attributes the device rule may match.
UsbAttributes attributesOf(const UsbSerialDevice& device, const std::string& path)
{
    return {{"idVendor", device.vendorId},
            {"idProduct", device.productId},
            {"manufacturer", device.manufacturer},
            {"product", device.product},
            {"serial", readText(path + "/serial")}};
}

// The device as a USB serial adapter, or nothing when it looks like none.
bool lookAtDevice(const std::string& device, const MachineFacts& machine, Look look, UsbSerialDevice& result)
{
    result.port = ttyOf(device);
    if (look == Look::AdaptersWithoutPort && !result.port.empty())
        return false;
    const std::string path = kUsbDevices + device;
    result.location = device;
    result.vendorId = readText(path + "/idVendor");
    result.productId = readText(path + "/idProduct");
    result.manufacturer = readText(path + "/manufacturer");
    result.product = readText(path + "/product");

    const UsbAttributes attributes = attributesOf(result, path);
    const std::vector<Interface> interfaces = interfacesOf(device);
    const bool cdc = std::any_of(interfaces.begin(), interfaces.end(),
                                 [](const Interface& i) { return i.interfaceClass == "02"; });
    if (result.port.empty() && !cdc && !serialChipOf(result.vendorId) &&
        !ruleMatches(shippedRuleText(), attributes))
        return false;
    // The serial interface: the first one, or the one with a driver other than usbfs.
    for (const Interface& interface : interfaces) {
        if (interface.driver == "usbfs") {
            result.claimedThroughUsbfs = true;
            continue;
        }
        if (result.driver.empty())
            result.driver = interface.driver;
    }
    if (result.claimedThroughUsbfs)
        result.claimants = holdersOf(usbNodeOf(device));

    result.ruleMatches = ruleMatches(machine.ruleText, attributes);
    if (!result.port.empty()) {
        const std::string node = "/dev/" + result.port;
        result.modemManagerIgnores = hasProperty("/sys/class/tty/" + result.port, "ID_MM_DEVICE_IGNORE=1");
        result.access = accessOf(node);
        result.holders = holdersOf(node);
    }
    return true;
}

// The installed device rule: the first of udev's rule directories, in the order udev lets
// one file replace another, that holds it.
void findInstalledRule(MachineFacts& machine)
{
    for (const char* directory : {"/etc/udev/rules.d/", "/run/udev/rules.d/", "/usr/local/lib/udev/rules.d/",
                                  "/usr/lib/udev/rules.d/", "/lib/udev/rules.d/"}) {
        const std::string path = directory + std::string(kRuleFileName);
        if (::access(path.c_str(), F_OK) == 0) {
            machine.installedRule = path;
            machine.ruleText = readText(path);
            return;
        }
    }
    machine.ruleText = shippedRuleText();
}

}  // namespace

MachineFacts lookAtMachine(Look look)
{
    MachineFacts machine;
    machine.usesUdev = true;
    findInstalledRule(machine);
    if (look == Look::Everything)
        machine.modemManager = serial::processesNamed("ModemManager");
    for (const std::string& device : entriesOf(kUsbDevices)) {
        // USB devices only: interfaces carry a colon, root hubs are named usbN.
        if (device.find(':') != std::string::npos || device.rfind("usb", 0) == 0)
            continue;
        UsbSerialDevice found;
        if (lookAtDevice(device, machine, look, found))
            machine.devices.push_back(std::move(found));
    }
    return machine;
}

std::vector<Process> portHolders(const std::string& devicePath)
{
    return holdersOf(devicePath);
}

}  // namespace diagnosis
