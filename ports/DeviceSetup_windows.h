// What the port listing reads through the setup services, also for other readers of the
// device tree (Windows).
#pragma once

#include <windows.h>
#include <setupapi.h>

#include <string>

namespace ports {

// Releases the device set however its user ends.
class DeviceSet {
public:
    explicit DeviceSet(HDEVINFO handle) : m_handle(handle) {}
    ~DeviceSet()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            SetupDiDestroyDeviceInfoList(m_handle);
    }
    DeviceSet(const DeviceSet&) = delete;
    DeviceSet& operator=(const DeviceSet&) = delete;
    HDEVINFO handle() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HDEVINFO m_handle;
};

// A device registry property as text; empty when it cannot be read (absent, or too long
// for the buffer).
std::string GetDeviceProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property);

// What the device reports itself as on its bus (a USB device's product string, "TARVO K7");
// empty when Windows has no such name for it.
std::string busReportedDescription(HDEVINFO set, SP_DEVINFO_DATA* device);

// The "PortName" value of the device's hardware key (COM5); empty when it cannot be read.
std::string readPortName(HDEVINFO set, SP_DEVINFO_DATA* device);

}  // namespace ports
