/* A test-only cfgmgr32.dll for the Wine prefix of the tests, loaded in place of Wine's own
 * with WINEDLLOVERRIDES="cfgmgr32=n,b" (the way umockdev's preload serves the Linux
 * listing). Wine keeps no parent for a device that device_fixture.c registered, and answers
 * CM_Get_Parent with CR_NO_SUCH_DEVNODE; here a device that has a "FixtureParent" value
 * beside its port name gets that instance ID as its parent, through a device-node handle of
 * this DLL's own. Every other node, and every other export (cfgmgr32.def), is Wine's
 * setupapi.dll's, where Wine's own cfgmgr32 sends them too. */
/* This DLL defines the functions its header declares as imported. */
#define CMAPI
#include <windows.h>
#include <cfgmgr32.h>

#include <string.h>

/* Handles of this DLL's own nodes: a tag no handle of Wine's has, plus a slot number. */
#define FIXTURE_NODE_TAG 0x7E000000u
#define FIXTURE_NODE_MASK 0xFF000000u
#define FIXTURE_NODE_SLOTS 16

typedef CONFIGRET(WINAPI* GetParentCall)(PDEVINST, DEVINST, ULONG);
typedef CONFIGRET(WINAPI* GetDeviceIdCall)(DEVINST, PCHAR, ULONG, ULONG);
typedef CONFIGRET(WINAPI* GetDeviceIdSizeCall)(PULONG, DEVINST, ULONG);

static char parentIds[FIXTURE_NODE_SLOTS][MAX_DEVICE_ID_LEN];
static CRITICAL_SECTION slotsLock;

/* A function of Wine's setupapi.dll, as a plain function pointer to cast to its type. */
typedef void (*AnyCall)(void);
static AnyCall wineCall(const char* name)
{
    static HMODULE setupapi;
    if (!setupapi)
        setupapi = LoadLibraryA("setupapi.dll");
    return setupapi ? (AnyCall)(void*)GetProcAddress(setupapi, name) : NULL;
}

static const char* fixtureParentOf(DEVINST node)
{
    if ((node & FIXTURE_NODE_MASK) != FIXTURE_NODE_TAG || (node & ~FIXTURE_NODE_MASK) >= FIXTURE_NODE_SLOTS)
        return NULL;
    return parentIds[node & ~FIXTURE_NODE_MASK][0] ? parentIds[node & ~FIXTURE_NODE_MASK] : NULL;
}

/* The handle for a parent instance ID: the same ID keeps its slot. */
static DEVINST fixtureNodeFor(const char* parentId)
{
    DEVINST node = 0;
    EnterCriticalSection(&slotsLock);
    for (DWORD slot = 0; slot < FIXTURE_NODE_SLOTS && !node; ++slot) {
        if (!parentIds[slot][0])
            lstrcpynA(parentIds[slot], parentId, MAX_DEVICE_ID_LEN);
        if (lstrcmpiA(parentIds[slot], parentId) == 0)
            node = FIXTURE_NODE_TAG | slot;
    }
    LeaveCriticalSection(&slotsLock);
    return node;
}

/* The "FixtureParent" value in the device's hardware key (Enum\<id>\Device Parameters). */
static BOOL readFixtureParent(DEVINST node, char* parentId, DWORD size)
{
    GetDeviceIdCall getId = (GetDeviceIdCall)wineCall("CM_Get_Device_IDA");
    char instanceId[MAX_DEVICE_ID_LEN];
    if (!getId || getId(node, instanceId, sizeof instanceId, 0) != CR_SUCCESS)
        return FALSE;
    char path[MAX_DEVICE_ID_LEN + 64] = "System\\CurrentControlSet\\Enum\\";
    lstrcatA(path, instanceId);
    lstrcatA(path, "\\Device Parameters");
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return FALSE;
    DWORD type = 0;
    const LONG result = RegQueryValueExA(key, "FixtureParent", NULL, &type, (BYTE*)parentId, &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_SZ && size > 1;
}

CONFIGRET WINAPI CM_Get_Parent(PDEVINST parent, DEVINST node, ULONG flags)
{
    GetParentCall wineGetParent = (GetParentCall)wineCall("CM_Get_Parent");
    const CONFIGRET result = wineGetParent ? wineGetParent(parent, node, flags) : CR_FAILURE;
    if (result == CR_SUCCESS || !parent)
        return result;
    char parentId[MAX_DEVICE_ID_LEN] = "";
    if (!readFixtureParent(node, parentId, sizeof parentId - 1))
        return result;
    const DEVINST fixtureNode = fixtureNodeFor(parentId);
    if (!fixtureNode)
        return result;
    *parent = fixtureNode;
    return CR_SUCCESS;
}

CONFIGRET WINAPI CM_Get_Device_ID_Size(PULONG length, DEVINST node, ULONG flags)
{
    const char* fixtureId = fixtureParentOf(node);
    if (fixtureId) {
        if (!length)
            return CR_INVALID_POINTER;
        *length = (ULONG)strlen(fixtureId);
        return CR_SUCCESS;
    }
    GetDeviceIdSizeCall wineGetSize = (GetDeviceIdSizeCall)wineCall("CM_Get_Device_ID_Size");
    return wineGetSize ? wineGetSize(length, node, flags) : CR_FAILURE;
}

CONFIGRET WINAPI CM_Get_Device_IDA(DEVINST node, PCHAR buffer, ULONG length, ULONG flags)
{
    const char* fixtureId = fixtureParentOf(node);
    if (fixtureId) {
        if (!buffer)
            return CR_INVALID_POINTER;
        const ULONG needed = (ULONG)strlen(fixtureId);
        lstrcpynA(buffer, fixtureId, (int)(length < needed + 1 ? length : needed + 1));
        return length < needed + 1 ? CR_BUFFER_SMALL : CR_SUCCESS;
    }
    GetDeviceIdCall wineGetId = (GetDeviceIdCall)wineCall("CM_Get_Device_IDA");
    return wineGetId ? wineGetId(node, buffer, length, flags) : CR_FAILURE;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH)
        InitializeCriticalSection(&slotsLock);
    return TRUE;
}
