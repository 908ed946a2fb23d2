// Windows: a port is a device name such as COM5 (or \\.\COM5), never a path, and never
// one of the reserved DOS device names, which are character devices but no ports.
#include "PortName.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

constexpr const char* kExample = "name a port as COM5";

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

}  // namespace

std::string serialPortNameProblem(const std::string& name)
{
    if (name.empty())
        return std::string("no port name given; ") + kExample;
    const std::string devicePrefix = "\\\\.\\";
    const std::string bare =
        name.compare(0, devicePrefix.size(), devicePrefix) == 0 ? name.substr(devicePrefix.size()) : name;
    if (bare.empty() || bare.find_first_of("/\\:") != std::string::npos)
        return std::string("not a serial port; ") + kExample;
    static const std::array<const char*, 7> reserved = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    if (std::find(reserved.begin(), reserved.end(), upper(bare)) != reserved.end())
        return std::string("not a serial port; ") + kExample;
    return {};
}
