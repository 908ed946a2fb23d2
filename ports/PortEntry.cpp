#include "PortEntry.h"

#include <cstring>

namespace ports {

std::string entryLine(const PortEntry& port)
{
    return port.name + " " + port.description + " on bus " + kUsbEnumerator;
}

std::optional<PortEntry> usbPortEntry(const std::string& portName, const std::string& description,
                                      const std::string& enumerator)
{
    if (portName.empty() || !isUsbEnumerator(enumerator))
        return std::nullopt;
    return PortEntry{portName, description};
}

bool isUsbEnumerator(const std::string& enumerator)
{
    return enumerator == kUsbEnumerator;
}

std::string enumeratorOf(const std::string& instanceId)
{
    const std::size_t backslash = instanceId.find('\\');
    if (backslash == std::string::npos)
        return {};
    return instanceId.substr(0, backslash);
}

std::string textUpToNul(const char* buffer, std::size_t size)
{
    const void* nul = std::memchr(buffer, '\0', size);
    return std::string(buffer, nul ? static_cast<const char*>(nul) - buffer : size);
}

}  // namespace ports
