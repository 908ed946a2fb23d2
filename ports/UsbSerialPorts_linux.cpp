// Linux: the ttys in sysfs whose hardware device hangs off the USB bus.
// Only sysfs is read; no port is opened to find out what it is.
#include "UsbSerialPorts.h"

#include "PortEntry.h"

#include <algorithm>
#include <string_view>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace ports {

namespace {

constexpr const char* kTtyClass = "/sys/class/tty";

// A small sysfs attribute without its trailing newline; empty when it cannot be read.
// Paths are relative to `dirFd` (the tty class directory), which spares the kernel
// walking /sys/class/tty again for every file.
std::string readAttribute(int dirFd, const std::string& path)
{
    const int fd = ::openat(dirFd, path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    // Sysfs hands out a whole attribute in one read; USB strings are far shorter.
    char buffer[1024];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    std::string text(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// Name of the bus or class a sysfs device belongs to ("usb", "usb-serial", "pnp", ...);
// empty when there is no device (virtual ttys have no device link).
std::string subsystemOf(int dirFd, const std::string& devicePath)
{
    char target[4096];
    const ssize_t length =
        ::readlinkat(dirFd, (devicePath + "/subsystem").c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
        return {};
    const std::string link(target, static_cast<std::size_t>(length));
    return link.substr(link.rfind('/') + 1);
}

// Every USB device sits below a USB host's root hub ("/usb1/"); reading where the class
// entry points is cheaper than following its device link, and rules out most ttys.
bool underUsbHost(int dirFd, const std::string& name)
{
    char target[4096];
    const ssize_t length = ::readlinkat(dirFd, name.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
        return false;
    return std::string_view(target, static_cast<std::size_t>(length)).find("/usb") !=
           std::string_view::npos;
}

// What a user recognises the port by: the USB device's product string, else the USB
// interface's string, else nothing. The USB core always hangs an interface directly
// below its USB device, and a usb-serial port directly below its interface; CDC ACM
// ttys hang off the interface itself.
std::string describeUsbPort(int dirFd, const std::string& devicePath, const std::string& subsystem)
{
    const std::string interfacePath =
        subsystem == "usb-serial" ? devicePath + "/.." : devicePath;
    const std::string product = readAttribute(dirFd, interfacePath + "/../product");
    if (!product.empty())
        return product;
    return readAttribute(dirFd, interfacePath + "/interface");
}

}  // namespace

std::vector<PortEntry> listUsbSerialPorts()
{
    DIR* dir = ::opendir(kTtyClass);
    if (!dir)
        return {};
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    }
    std::sort(names.begin(), names.end());

    const int dirFd = ::dirfd(dir);
    std::vector<PortEntry> entries;
    for (const std::string& name : names) {
        if (!underUsbHost(dirFd, name))
            continue;
        const std::string devicePath = name + "/device";
        const std::string subsystem = subsystemOf(dirFd, devicePath);
        // usb-serial: FTDI, CH34x, CP210x, PL2303 and the like; usb: CDC ACM, whose tty
        // hangs off the USB interface itself. Anything else is no USB port.
        if (subsystem != "usb-serial" && subsystem != "usb")
            continue;
        entries.push_back(PortEntry{name, describeUsbPort(dirFd, devicePath, subsystem)});
    }
    ::closedir(dir);
    return entries;
}

}  // namespace ports
