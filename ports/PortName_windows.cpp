// Windows: a port is a device name such as COM5 (or \\.\COM5), never a path, and never
// one of the reserved DOS device names, which are character devices but no ports.
#include "PortName.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace ports {

namespace {

constexpr const char* kExample = "name a port as COM5";

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// "ttyUSB0", "ttyACM1", "ttyS0": how Linux names its serial ports.
bool isLinuxPortName(const std::string& name)
{
    if (name.size() < 4 || name.compare(0, 3, "tty") != 0)
        return false;
    return std::all_of(name.begin() + 3, name.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

bool isDosDevice(const std::string& name)
{
    char target[512];
    return QueryDosDeviceA(name.c_str(), target, sizeof target) != 0;
}

std::string bareName(const std::string& name)
{
    const std::string devicePrefix = "\\\\.\\";
    return name.compare(0, devicePrefix.size(), devicePrefix) == 0 ? name.substr(devicePrefix.size()) : name;
}

}  // namespace

std::string serialPortNameProblem(const std::string& name)
{
    if (name.empty())
        return std::string("no port name given; ") + kExample;
    const std::string bare = bareName(name);
    if (bare.empty() || bare.find_first_of("/\\:") != std::string::npos)
        return std::string("not a serial port; ") + kExample;
    static const std::array<const char*, 7> reserved = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    if (std::find(reserved.begin(), reserved.end(), upper(bare)) != reserved.end())
        return std::string("not a serial port; ") + kExample;
    // As the Linux program takes a Windows name: a usage error, unless a port has that name.
    if (isLinuxPortName(bare) && !isDosDevice(bare))
        return std::string("a Linux port name; ") + kExample;
    return {};
}

// A DOS device of that name: Windows defines one for every COM port present.
bool serialPortPresent(const std::string& name)
{
    const std::string bare = bareName(name);
    if (!serialPortNameProblem(bare).empty())
        return false;
    return isDosDevice(bare);
}

}  // namespace ports
