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
    return {};
}

// A DOS device of that name: Windows defines one for every COM port present.
bool serialPortPresent(const std::string& name)
{
    const std::string bare = bareName(name);
    if (!serialPortNameProblem(bare).empty())
        return false;
    char target[512];
    return QueryDosDeviceA(bare.c_str(), target, sizeof target) != 0;
}

}  // namespace ports
