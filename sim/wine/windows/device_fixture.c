/* Registers and removes device nodes in a Wine prefix with the setup services' own calls,
 * so that the Windows port listing meets what a plugged-in cable makes on Windows: a USB
 * device node and, once its driver is installed, a COM-port device below it. Wine starts
 * with neither. Test only; 64-bit, for wine64.
 *
 *   wine_device_fixture.exe usb-device INSTANCE_ID DESCRIPTION
 *       a USB device with no driver and so no COM port (its description as the bus reports it)
 *   wine_device_fixture.exe usb-device-unnamed INSTANCE_ID DESCRIPTION
 *       the same, but the bus reports no name for it (only the driver's description is there)
 *   wine_device_fixture.exe com-port INSTANCE_ID DESCRIPTION COMn PARENT_INSTANCE_ID
 *       a COM port (Ports class, present COM-port interface) whose parent is PARENT_INSTANCE_ID
 *   wine_device_fixture.exe remove INSTANCE_ID
 *       the device and its interfaces gone again, as at unplugging
 *
 * Wine keeps no parent of a device registered this way; the parent is written beside the
 * port name as "FixtureParent", where the test-only cfgmgr32.dll of this folder reads it.
 * Exit status 0 when done, 1 with the failing call on standard error. */
#define _WIN32_WINNT 0x0601
#include <initguid.h>
#include <windows.h>
#include <setupapi.h>
#include <devguid.h>
#include <devpkey.h>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

/* Present in setupapi.dll since Vista; MinGW's header leaves it out. */
WINSETUPAPI WINBOOL WINAPI SetupDiSetDevicePropertyW(HDEVINFO set, PSP_DEVINFO_DATA device,
                                                     const DEVPROPKEY* key, DEVPROPTYPE type,
                                                     const BYTE* buffer, DWORD size, DWORD flags);

/* The COM-port device interface class, {86E0D1E0-8089-11D0-9CE4-08003E301F73}. */
static const GUID kComPortInterfaceClass = {
    0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};
static const char kComPortClassesKey[] =
    "System\\CurrentControlSet\\Control\\DeviceClasses\\{86e0d1e0-8089-11d0-9ce4-08003e301f73}";

static int failed(const char* call)
{
    fprintf(stderr, "%s failed: error %lu\n", call, (unsigned long)GetLastError());
    return 1;
}

/* A new device node with its description, registered so that later listings see it. */
static int registerDevice(HDEVINFO set, const GUID* deviceClass, const char* instanceId,
                          const char* description, SP_DEVINFO_DATA* device)
{
    device->cbSize = sizeof *device;
    if (!SetupDiCreateDeviceInfoA(set, instanceId, deviceClass, NULL, NULL, 0, device))
        return failed("SetupDiCreateDeviceInfoA");
    if (!SetupDiSetDeviceRegistryPropertyA(set, device, SPDRP_DEVICEDESC, (const BYTE*)description,
                                           (DWORD)strlen(description) + 1))
        return failed("SetupDiSetDeviceRegistryPropertyA(SPDRP_DEVICEDESC)");
    if (!SetupDiRegisterDeviceInfo(set, device, 0, NULL, NULL, NULL))
        return failed("SetupDiRegisterDeviceInfo");
    return 0;
}

static int setText(HKEY key, const char* name, const char* value)
{
    if (RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)value, (DWORD)strlen(value) + 1) != ERROR_SUCCESS)
        return failed(name);
    return 0;
}

static int addUsbDevice(const char* instanceId, const char* description, int busReportsName)
{
    HDEVINFO set = SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_USB, NULL);
    if (set == INVALID_HANDLE_VALUE)
        return failed("SetupDiCreateDeviceInfoList");
    SP_DEVINFO_DATA device;
    int result = registerDevice(set, &GUID_DEVCLASS_USB, instanceId, description, &device);
    if (result == 0 && busReportsName) {
        WCHAR wide[256];
        MultiByteToWideChar(CP_ACP, 0, description, -1, wide, 256);
        if (!SetupDiSetDevicePropertyW(set, &device, &DEVPKEY_Device_BusReportedDeviceDesc,
                                       DEVPROP_TYPE_STRING, (const BYTE*)wide,
                                       (DWORD)(wcslen(wide) + 1) * sizeof(WCHAR), 0))
            result = failed("SetupDiSetDevicePropertyW(DEVPKEY_Device_BusReportedDeviceDesc)");
    }
    SetupDiDestroyDeviceInfoList(set);
    return result;
}

/* Wine lists a registered interface as present only once its Control key says Linked = 1.
 * Its key under DeviceClasses is named after the interface's path, which holds the
 * instance ID with '#' for '\'. */
static int linkInterfaces(const char* instanceId)
{
    char pattern[512];
    snprintf(pattern, sizeof pattern, "%s", instanceId);
    for (char* c = pattern; *c; ++c)
        if (*c == '\\')
            *c = '#';
    CharLowerA(pattern);
    HKEY classes;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kComPortClassesKey, 0, KEY_READ, &classes) != ERROR_SUCCESS)
        return failed("RegOpenKeyExA(DeviceClasses)");
    int linked = 0;
    char name[512];
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof name;
        if (RegEnumKeyExA(classes, index, name, &length, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        char lower[512];
        snprintf(lower, sizeof lower, "%s", name);
        CharLowerA(lower);
        if (!strstr(lower, pattern))
            continue;
        char path[1024];
        snprintf(path, sizeof path, "%s\\%s\\#\\Control", kComPortClassesKey, name);
        HKEY control;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, NULL, 0, KEY_WRITE, NULL, &control, NULL) != ERROR_SUCCESS)
            continue;
        const DWORD one = 1;
        if (RegSetValueExA(control, "Linked", 0, REG_DWORD, (const BYTE*)&one, sizeof one) == ERROR_SUCCESS)
            ++linked;
        RegCloseKey(control);
    }
    RegCloseKey(classes);
    if (linked == 0) {
        fprintf(stderr, "no COM-port interface of %s found to link\n", instanceId);
        return 1;
    }
    return 0;
}

static int addComPort(const char* instanceId, const char* description, const char* portName,
                      const char* parentId)
{
    HDEVINFO set = SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, NULL);
    if (set == INVALID_HANDLE_VALUE)
        return failed("SetupDiCreateDeviceInfoList");
    SP_DEVINFO_DATA device;
    int result = registerDevice(set, &GUID_DEVCLASS_PORTS, instanceId, description, &device);
    if (result == 0) {
        HKEY key = SetupDiCreateDevRegKeyA(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, NULL, NULL);
        if (key == INVALID_HANDLE_VALUE) {
            result = failed("SetupDiCreateDevRegKeyA");
        } else {
            result = setText(key, "PortName", portName);
            if (result == 0)
                result = setText(key, "FixtureParent", parentId);
            RegCloseKey(key);
        }
    }
    if (result == 0) {
        SP_DEVICE_INTERFACE_DATA interfaceData;
        interfaceData.cbSize = sizeof interfaceData;
        if (!SetupDiCreateDeviceInterfaceA(set, &device, &kComPortInterfaceClass, NULL, 0, &interfaceData))
            result = failed("SetupDiCreateDeviceInterfaceA");
    }
    SetupDiDestroyDeviceInfoList(set);
    return result == 0 ? linkInterfaces(instanceId) : result;
}

static int removeDevice(const char* instanceId)
{
    HDEVINFO set = SetupDiCreateDeviceInfoList(NULL, NULL);
    if (set == INVALID_HANDLE_VALUE)
        return failed("SetupDiCreateDeviceInfoList");
    SP_DEVINFO_DATA device;
    device.cbSize = sizeof device;
    int result = 0;
    if (!SetupDiOpenDeviceInfoA(set, instanceId, NULL, 0, &device)) {
        result = failed("SetupDiOpenDeviceInfoA");
    } else {
        SP_DEVICE_INTERFACE_DATA interfaceData;
        interfaceData.cbSize = sizeof interfaceData;
        while (SetupDiEnumDeviceInterfaces(set, &device, &kComPortInterfaceClass, 0, &interfaceData))
            if (!SetupDiRemoveDeviceInterface(set, &interfaceData)) {
                result = failed("SetupDiRemoveDeviceInterface");
                break;
            }
        if (result == 0 && !SetupDiRemoveDevice(set, &device))
            result = failed("SetupDiRemoveDevice");
    }
    SetupDiDestroyDeviceInfoList(set);
    return result;
}

int main(int argc, char** argv)
{
    if (argc == 4 && strcmp(argv[1], "usb-device") == 0)
        return addUsbDevice(argv[2], argv[3], 1);
    if (argc == 4 && strcmp(argv[1], "usb-device-unnamed") == 0)
        return addUsbDevice(argv[2], argv[3], 0);
    if (argc == 6 && strcmp(argv[1], "com-port") == 0)
        return addComPort(argv[2], argv[3], argv[4], argv[5]);
    if (argc == 3 && strcmp(argv[1], "remove") == 0)
        return removeDevice(argv[2]);
    fprintf(stderr,
            "usage: wine_device_fixture usb-device INSTANCE_ID DESCRIPTION\n"
            "       wine_device_fixture usb-device-unnamed INSTANCE_ID DESCRIPTION\n"
            "       wine_device_fixture com-port INSTANCE_ID DESCRIPTION COMn PARENT_INSTANCE_ID\n"
            "       wine_device_fixture remove INSTANCE_ID\n");
    return 2;
}
