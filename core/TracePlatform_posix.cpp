#include "Trace.h"

#include <sys/utsname.h>

namespace core {

std::string tracePlatform()
{
    const std::string build = std::to_string(sizeof(void*) * 8) + "-bit build";
    utsname system{};
    if (::uname(&system) != 0)
        return "unknown system, " + build;
    return std::string(system.sysname) + " " + system.release + " " + system.machine + ", " + build;
}

}  // namespace core
