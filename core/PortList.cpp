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

std::vector<ports::PortEntry> presentUsbSerialPorts()
{
    std::vector<ports::PortEntry> present = ports::listUsbSerialPorts();
    std::stable_sort(present.begin(), present.end(), [](const ports::PortEntry& a, const ports::PortEntry& b) {
        return beforeIgnoringCase(ports::entryLine(a), ports::entryLine(b));
    });
    return present;
}

bool isPresentUsbSerialPort(const std::string& port)
{
    const std::vector<ports::PortEntry> present = ports::listUsbSerialPorts();
    return std::any_of(present.begin(), present.end(),
                       [&](const ports::PortEntry& entry) { return entry.name == port; });
}

std::string portNameProblem(const std::string& name)
{
    return ports::serialPortNameProblem(name);
}

bool serialPortPresent(const std::string& name)
{
    return ports::serialPortPresent(name);
}

}  // namespace core
