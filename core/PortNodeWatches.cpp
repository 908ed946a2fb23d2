#include "PortNodeWatches.h"

#include "SerialPort.h"

#include <algorithm>

namespace core {

namespace {
std::shared_ptr<serial::DeviceNodeWatch> newWatch(const std::string& portName)
{
    return std::make_shared<serial::DeviceNodeWatch>(serial::SerialPort::devicePathFor(portName));
}
}  // namespace

// A steady listing costs no system call here: a kept watch is looked at only when an
// operation takes it.
void PortNodeWatches::follow(const std::vector<ports::PortEntry>& listed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto watch = m_watches.begin(); watch != m_watches.end();) {
        const bool stillListed = std::any_of(listed.begin(), listed.end(),
                                             [&watch](const ports::PortEntry& entry) { return entry.name == watch->first; });
        watch = stillListed ? std::next(watch) : m_watches.erase(watch);
    }
    for (const ports::PortEntry& entry : listed) {
        if (m_watches.count(entry.name) == 0)
            m_watches.emplace(entry.name, newWatch(entry.name));
    }
}

std::shared_ptr<serial::DeviceNodeWatch> PortNodeWatches::of(const std::string& portName)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_watches.find(portName);
    if (found == m_watches.end())
        return nullptr;
    // Replugged under the same name between two listings: the new node is watched from now
    // on, and the open's look for other holders starts its vouch.
    if (found->second->lost())
        found->second = newWatch(portName);
    return found->second;
}

}  // namespace core
