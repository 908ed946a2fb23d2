// Windows: the present COM-port device interfaces whose parent device node was
// enumerated by the USB bus driver (instance ID "USB\VID_...&PID_...\..."), each by the
// name its USB device reports on the bus where Windows has it.
#include "UsbSerialPorts.h"

#include "DeviceSetup_windows.h"
#include "PortEntry.h"

#include <initguid.h>
#include <windows.h>
#include <setupapi.h>
#include <cfgmgr32.h>
#include <devpkey.h>

#include <optional>
#include <vector>

namespace ports {

namespace {

// Device interface class of COM ports ({86E0D1E0-8089-11D0-9CE4-08003E301F73}); its usual
// header is a kernel-mode one, so the value is spelled out here.
const GUID kComPortInterfaceClass = {
    0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};

constexpr DWORD kPresentInterfaces = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;
static_assert(kPresentInterfaces == 0x12);
// The values the listing is defined with, as this SDK spells them.
static_assert(ERROR_INSUFFICIENT_BUFFER == 122);
static_assert(SPDRP_DEVICEDESC == 0);
static_assert(DICS_FLAG_GLOBAL == 1 && DIREG_DEV == 1 && KEY_READ == 0x20019);

constexpr DWORD kTextBufferSize = 1024;

#ifndef _WIN64
// The record sizes the setup services expect from a 32-bit program.
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == 28);
static_assert(sizeof(SP_DEVINFO_DATA) == 28);
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) == 5);
#endif

// The device instance ID of a device node; empty when it cannot be read.
std::string GetDeviceInstanceId(DEVINST node)
{
    ULONG length = 0;
    if (CM_Get_Device_ID_Size(&length, node, 0) != CR_SUCCESS)
        return {};
    std::string buffer(length + 1, '\0');
    if (CM_Get_Device_IDA(node, buffer.data(), length + 1, 0) != CR_SUCCESS)
        return {};
    return textUpToNul(buffer.data(), buffer.size());
}

// Enumerator of the device node's parent ("USB", "ACPI", ...); empty when unknown.
std::string parentEnumerator(DEVINST node)
{
    DEVINST parent = 0;
    if (CM_Get_Parent(&parent, node, 0) != CR_SUCCESS)
        return {};
    return enumeratorOf(GetDeviceInstanceId(parent));
}

// A port whose node is a function of a USB device rather than the device itself: a child
// of FTDI's bus driver ("FTDIBUS\..."), or an interface of a composite device ("...&MI_00").
// The bus reports the product's name for the device, not for its functions.
bool isFunctionOfUsbDevice(const std::string& instanceId)
{
    return enumeratorOf(instanceId) != kUsbEnumerator || instanceId.find("&MI_") != std::string::npos;
}

// The name the parent device node's bus reports for it; empty when there is none.
std::string parentsBusReportedDescription(DEVINST node)
{
    DEVINST parent = 0;
    if (CM_Get_Parent(&parent, node, 0) != CR_SUCCESS)
        return {};
    const std::string parentId = GetDeviceInstanceId(parent);
    const DeviceSet set(SetupDiCreateDeviceInfoList(nullptr, nullptr));
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    if (parentId.empty() || !set.valid() || !SetupDiOpenDeviceInfoA(set.handle(), parentId.c_str(), nullptr, 0, &device))
        return {};
    return busReportedDescription(set.handle(), &device);
}

// What a user tells the port by: the name its USB device reports on the bus ("TARVO K7"),
// where Windows has it; else the driver's description ("USB Serial Port"), which two
// adapters of one kind share.
std::string portDescription(HDEVINFO set, SP_DEVINFO_DATA* device)
{
    std::string description = busReportedDescription(set, device);
    if (description.empty() && isFunctionOfUsbDevice(GetDeviceInstanceId(device->DevInst)))
        description = parentsBusReportedDescription(device->DevInst);
    return description.empty() ? GetDeviceProperty(set, device, SPDRP_DEVICEDESC) : description;
}

// The entry for one COM-port interface, or nothing when its parent is not on the USB bus,
// it has no "PortName" or its device cannot be identified.
std::optional<PortEntry> entryFor(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData)
{
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    DWORD required = 0;
    SetupDiGetDeviceInterfaceDetailA(set, interfaceData, nullptr, 0, &required, &device);
    if (required == 0 || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return std::nullopt;
    // Too small to hold even its own size field: not a record to write into.
    if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A))
        return std::nullopt;

    std::vector<BYTE> detailBuffer(required, 0);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(detailBuffer.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    // The device path itself is not needed; this call fills the device record.
    if (!SetupDiGetDeviceInterfaceDetailA(set, interfaceData, detail, required, &required,
                                          &device))
        return std::nullopt;

    return usbPortEntry(readPortName(set, &device), portDescription(set, &device), parentEnumerator(device.DevInst));
}

}  // namespace

// A device registry property as text; empty when it cannot be read (absent, or too long
// for the buffer).
std::string GetDeviceProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property)
{
    char buffer[kTextBufferSize];
    buffer[0] = '\0';
    DWORD type = 0;
    DWORD required = 0;
    if (!SetupDiGetDeviceRegistryPropertyA(set, device, property, &type,
                                           reinterpret_cast<BYTE*>(buffer), sizeof buffer,
                                           &required))
        return {};
    return textUpToNul(buffer, sizeof buffer);
}

std::string busReportedDescription(HDEVINFO set, SP_DEVINFO_DATA* device)
{
    wchar_t buffer[512] = {};
    DEVPROPTYPE type = 0;
    if (!SetupDiGetDevicePropertyW(set, device, &DEVPKEY_Device_BusReportedDeviceDesc, &type,
                                   reinterpret_cast<BYTE*>(buffer), sizeof buffer - sizeof(wchar_t), nullptr, 0) ||
        type != DEVPROP_TYPE_STRING)
        return {};
    char text[512] = {};
    WideCharToMultiByte(CP_ACP, 0, buffer, -1, text, sizeof text - 1, nullptr, nullptr);
    return text;
}

// The "PortName" value of the device's hardware key (COM5); empty when it cannot be read.
std::string readPortName(HDEVINFO set, SP_DEVINFO_DATA* device)
{
    HKEY key = SetupDiOpenDevRegKey(set, device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE)
        return {};
    char buffer[kTextBufferSize] = {};
    DWORD size = sizeof buffer;
    const LONG result = RegQueryValueExA(key, "PortName", nullptr, nullptr,
                                         reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return {};
    // A registry string need not carry its NUL: read no further than what was stored.
    return textUpToNul(buffer, size < sizeof buffer ? size : sizeof buffer);
}

std::vector<PortEntry> listUsbSerialPorts()
{
    std::vector<PortEntry> list;
    const DeviceSet set(SetupDiGetClassDevsA(&kComPortInterfaceClass, nullptr, nullptr,
                                             kPresentInterfaces));
    if (!set.valid())
        return list;

    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA interfaceData{};
        interfaceData.cbSize = sizeof interfaceData;
        if (!SetupDiEnumDeviceInterfaces(set.handle(), nullptr, &kComPortInterfaceClass, index,
                                         &interfaceData))
            break;
        if (std::optional<PortEntry> entry = entryFor(set.handle(), &interfaceData))
            list.push_back(std::move(*entry));
    }
    return list;
}

}  // namespace ports
