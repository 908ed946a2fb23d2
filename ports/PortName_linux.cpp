// Linux: a serial port is a tty the kernel lists in sysfs with a device behind it;
// virtual terminals (tty1, console, ptmx) have none, and nodes such as /dev/null are no
// tty at all. Only sysfs and the /dev entry are looked at; nothing is opened.
#include "PortName.h"

#include <cctype>
#include <sys/stat.h>

namespace ports {

namespace {

constexpr const char* kExample = "name a port as ttyUSB0 or /dev/ttyUSB0";

bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool isPlainName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name) {
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// "COM5", "com12": how Windows names its ports.
bool isWindowsPortName(const std::string& name)
{
    if (name.size() < 4)
        return false;
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i])
            return false;
    }
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

// The name without a leading "/dev/".
std::string bareName(const std::string& name)
{
    const std::string devPrefix = "/dev/";
    return name.compare(0, devPrefix.size(), devPrefix) == 0 ? name.substr(devPrefix.size()) : name;
}

}  // namespace

std::string serialPortNameProblem(const std::string& name)
{
    if (name.empty())
        return std::string("no port name given; ") + kExample;
    const std::string devPrefix = "/dev/";
    const std::string bare = bareName(name);
    if (!isPlainName(bare))
        return std::string("not a serial port; ") + kExample;
    if (isWindowsPortName(bare) && !exists(devPrefix + bare))
        return std::string("a Windows port name; ") + kExample;

    const std::string classEntry = "/sys/class/tty/" + bare;
    if (exists(classEntry))
        return exists(classEntry + "/device") ? std::string() : "a virtual terminal, not a serial port";
    if (exists(devPrefix + bare))
        return std::string("not a serial port; ") + kExample;
    return {};  // not present (unplugged): the open says so
}

// A tty with a device behind it in sysfs, as the port list and the name check see one.
bool serialPortPresent(const std::string& name)
{
    const std::string bare = bareName(name);
    return isPlainName(bare) && exists("/sys/class/tty/" + bare + "/device");
}

}  // namespace ports
