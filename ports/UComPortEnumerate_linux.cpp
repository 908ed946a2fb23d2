// Linux: the ttys in sysfs whose hardware device hangs off the USB bus.
// Only sysfs is read; no port is opened to find out what it is.
#include "UComPortEnumerate.h"

#include "PortEntry.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

const std::string kTtyClass = "/sys/class/tty";

// Device links above this many levels would not be a USB tree any more.
constexpr int kMaxLevelsUp = 8;

// A small sysfs attribute without its trailing newline; empty when it cannot be read.
std::string readAttribute(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[1024];
    std::string text;
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < 4096)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// Name of the bus or class a sysfs device belongs to ("usb", "usb-serial", "pnp", ...);
// empty when the directory is no device.
std::string subsystemOf(const std::string& devicePath)
{
    char target[4096];
    const ssize_t length = ::readlink((devicePath + "/subsystem").c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
        return {};
    const std::string link(target, static_cast<std::size_t>(length));
    return link.substr(link.rfind('/') + 1);
}

// DEVTYPE of a device's uevent ("usb_device", "usb_interface"); empty when absent.
std::string devTypeOf(const std::string& devicePath)
{
    const std::string uevent = readAttribute(devicePath + "/uevent");
    const std::string key = "DEVTYPE=";
    for (std::size_t start = 0; start < uevent.size();) {
        std::size_t end = uevent.find('\n', start);
        if (end == std::string::npos)
            end = uevent.size();
        if (uevent.compare(start, key.size(), key) == 0)
            return uevent.substr(start + key.size(), end - start - key.size());
        start = end + 1;
    }
    return {};
}

bool isUsbSerialDevice(const std::string& subsystem)
{
    // usb-serial: FTDI, CH34x, CP210x, PL2303 (the USB interface is its parent);
    // usb: CDC ACM, whose tty hangs directly off the USB interface.
    return subsystem == "usb-serial" || subsystem == "usb";
}

// What a user recognises the port by: the USB device's product string, else the
// interface string, else nothing. Walks up from the tty's device through its parents
// ("device/..", which the kernel resolves through the links).
std::string describeUsbDevice(const std::string& devicePath)
{
    std::string interfaceText;
    std::string path = devicePath;
    for (int level = 0; level < kMaxLevelsUp; ++level, path += "/..") {
        const std::string subsystem = subsystemOf(path);
        if (subsystem.empty())
            break;
        if (subsystem != "usb")
            continue;
        const std::string devType = devTypeOf(path);
        if (devType == "usb_interface" && interfaceText.empty()) {
            interfaceText = readAttribute(path + "/interface");
        } else if (devType == "usb_device") {
            const std::string product = readAttribute(path + "/product");
            return product.empty() ? interfaceText : product;
        }
    }
    return interfaceText;
}

}  // namespace

void EnumerateUsbSerialPorts(std::vector<std::string>& list)
{
    DIR* dir = ::opendir(kTtyClass.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());

    std::vector<std::string> entries;
    for (const std::string& name : names) {
        const std::string devicePath = kTtyClass + "/" + name + "/device";
        if (!isUsbSerialDevice(subsystemOf(devicePath)))
            continue;
        entries.push_back(makePortEntry(name, describeUsbDevice(devicePath), kUsbEnumerator));
    }
    list = std::move(entries);
}
