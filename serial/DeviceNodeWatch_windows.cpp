// On Windows the open itself shares the port with nobody (CreateFile without sharing), so no
// look for other holders is ever made and there is nothing for a watch to vouch for.
#include "DeviceNodeWatch.h"

#include <utility>

namespace serial {

struct DeviceNodeWatch::State {};

DeviceNodeWatch::DeviceNodeWatch(std::string devicePath) : m_devicePath(std::move(devicePath)) {}

DeviceNodeWatch::~DeviceNodeWatch() = default;

bool DeviceNodeWatch::vouches()
{
    return false;
}

// A new watch would do no better.
bool DeviceNodeWatch::lost()
{
    return false;
}

DeviceNodeWatch::LookMark DeviceNodeWatch::lookBegins()
{
    return {};
}

void DeviceNodeWatch::lookFoundNobody(const LookMark&) {}

void DeviceNodeWatch::ownOpen() {}

void DeviceNodeWatch::ownClose() {}

}  // namespace serial
