// Windows: the present devices the USB bus enumerated, what their bus reports them as,
// whether a COM port (their own or a child's) came with them, whether their driver is
// missing, and whether their port opens. Holders cannot be named here.
#include <initguid.h>
#include <windows.h>
#include <cfgmgr32.h>
#include <devguid.h>
#include <setupapi.h>

#include "MachineFacts.h"

#include "DeviceRule.h"
#include "DeviceSetup_windows.h"
#include "SerialChips.h"
#include "PortEntry.h"
#include "SerialPort.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace diagnosis {

namespace {

using ports::busReportedDescription;
using ports::DeviceSet;
using ports::GetDeviceProperty;
using ports::readPortName;
using ports::textUpToNul;

std::string instanceId(HDEVINFO set, SP_DEVINFO_DATA* device)
{
    char buffer[1024] = {};
    if (!SetupDiGetDeviceInstanceIdA(set, device, buffer, sizeof buffer, nullptr))
        return {};
    return textUpToNul(buffer, sizeof buffer);
}

// "0403" from "USB\VID_0403&PID_6001\A12345" for the key "VID_"; lower case, as udev has it.
std::string idAfter(const std::string& instance, const std::string& key)
{
    const auto at = instance.find(key);
    if (at == std::string::npos)
        return {};
    std::string id = instance.substr(at + key.size(), 4);
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return id;
}

// The present COM ports by the device node that carries them and by that node's parent,
// so a USB device finds its port whether the port is the device itself (CDC, CH340,
// CP210x) or a child of it (FTDI's bus driver).
std::map<DEVINST, std::string> comPortsByNode()
{
    std::map<DEVINST, std::string> ports;
    const DeviceSet set(SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT));
    if (!set.valid())
        return ports;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(set.handle(), index, &device); ++index) {
        const std::string name = readPortName(set.handle(), &device);
        if (name.rfind("COM", 0) != 0)
            continue;
        ports.emplace(device.DevInst, name);
        DEVINST parent = 0;
        if (CM_Get_Parent(&parent, device.DevInst, 0) == CR_SUCCESS)
            ports.emplace(parent, name);
    }
    return ports;
}

// The port opens as the tool opens it (and is closed again at once), or another program has it.
bool portBusy(const std::string& port)
{
    serial::SerialPort comm;
    comm.setDeviceName(serial::SerialPort::devicePathFor(port));
    try {
        comm.open();
        comm.close();
        return false;
    } catch (const serial::SerialError& failure) {
        return failure.errorCode == 5;
    }
}

}  // namespace

MachineFacts lookAtMachine(Look look)
{
    MachineFacts machine;
    machine.ruleText = shippedRuleText();
    const std::map<DEVINST, std::string> ports = comPortsByNode();
    const DeviceSet set(SetupDiGetClassDevsA(nullptr, "USB", nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES));
    if (!set.valid())
        return machine;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(set.handle(), index, &device); ++index) {
        UsbSerialDevice found;
        found.location = instanceId(set.handle(), &device);
        found.vendorId = idAfter(found.location, "VID_");
        found.productId = idAfter(found.location, "PID_");
        found.manufacturer = GetDeviceProperty(set.handle(), &device, SPDRP_MFG);
        found.product = busReportedDescription(set.handle(), &device);
        if (found.product.empty())
            found.product = GetDeviceProperty(set.handle(), &device, SPDRP_DEVICEDESC);
        found.driver = GetDeviceProperty(set.handle(), &device, SPDRP_SERVICE);
        const auto port = ports.find(device.DevInst);
        if (port != ports.end())
            found.port = port->second;
        found.ruleMatches = ruleMatches(machine.ruleText, {{"product", found.product},
                                                           {"idVendor", found.vendorId},
                                                           {"idProduct", found.productId}});
        const bool looksSerial = serialChipOf(found.vendorId) || found.ruleMatches;
        if (found.port.empty() && !looksSerial)
            continue;
        if (!found.port.empty() && look == Look::AdaptersWithoutPort)
            continue;
        // A composite device's serial function is listed as well; the port shows once.
        if (!found.port.empty() &&
            std::any_of(machine.devices.begin(), machine.devices.end(),
                        [&](const UsbSerialDevice& other) { return other.port == found.port; }))
            continue;
        ULONG status = 0, problem = 0;
        if (CM_Get_DevNode_Status(&status, &problem, device.DevInst, 0) == CR_SUCCESS && problem != 0)
            found.driver.clear();
        if (!found.port.empty())
            found.busy = portBusy(found.port);
        machine.devices.push_back(std::move(found));
    }
    return machine;
}

std::vector<Process> portHolders(const std::string&)
{
    return {};
}

}  // namespace diagnosis
