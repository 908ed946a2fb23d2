#include "PortList.h"

#include "PortName.h"
#include "UsbSerialPorts.h"

#include <algorithm>
#include <cctype>

namespace core {

namespace {
bool beforeIgnoringCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}
}  // namespace

std::vector<std::string> presentUsbSerialPorts()
{
    std::vector<std::string> entries = listUsbSerialPorts();
    std::stable_sort(entries.begin(), entries.end(), beforeIgnoringCase);
    return entries;
}

std::string portNameOf(const std::string& entry)
{
    return entry.substr(0, entry.find(' '));
}

bool isPresentUsbSerialPort(const std::string& port)
{
    const std::vector<std::string> present = presentUsbSerialPorts();
    return std::any_of(present.begin(), present.end(),
                       [&](const std::string& entry) { return portNameOf(entry) == port; });
}

std::string portNameProblem(const std::string& name)
{
    return serialPortNameProblem(name);
}

bool serialPortPresent(const std::string& name)
{
    return ::serialPortPresent(name);
}

}  // namespace core
