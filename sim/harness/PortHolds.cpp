#include "PortHolds.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace harness {

PortHolds::~PortHolds()
{
    for (const auto& [name, descriptor] : m_descriptors)
        ::close(descriptor);
}

void PortHolds::hold(const std::string& ttyName, int masterFd)
{
    if (held(ttyName))
        return;
    // The pty itself, not /dev/<ttyName>: this process runs without the device emulation,
    // and that name would be a port of the host.
    char slaveName[64];
    if (masterFd < 0 || ::ptsname_r(masterFd, slaveName, sizeof slaveName) != 0)
        throw std::runtime_error("cannot hold " + ttyName + ": no pty behind it");
    const int descriptor = ::open(slaveName, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        throw std::runtime_error("cannot hold " + ttyName + ": " + std::strerror(errno));
    m_descriptors[ttyName] = descriptor;
}

bool PortHolds::release(const std::string& ttyName)
{
    const auto found = m_descriptors.find(ttyName);
    if (found == m_descriptors.end())
        return false;
    ::close(found->second);
    m_descriptors.erase(found);
    return true;
}

}  // namespace harness
