#include "Trace.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

namespace core {

namespace {

// The version Windows really runs: GetVersionEx answers what the program's manifest
// claims to know, RtlGetVersion does not.
std::string windowsVersion()
{
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto get = ntdll ? reinterpret_cast<GetVersion>(
                                 reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                           : nullptr;
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!get || get(&info) != 0)
        return "Windows";
    return "Windows " + std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + "." +
           std::to_string(info.dwBuildNumber);
}

std::string processor()
{
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64: return "x86_64";
    case PROCESSOR_ARCHITECTURE_INTEL: return "x86";
    case PROCESSOR_ARCHITECTURE_ARM64: return "arm64";
    default: return "unknown processor";
    }
}

}  // namespace

// A named pipe without a server fails to open at once: nothing waits here.
std::FILE* openTraceFile(const std::string& path, std::string& problem)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        problem = std::strerror(errno);
    return file;
}

std::string tracePlatform()
{
    return windowsVersion() + " " + processor() + ", " + std::to_string(sizeof(void*) * 8) + "-bit build";
}

}  // namespace core
