#include "Trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace core {

std::string tracePlatform()
{
    const std::string build = std::to_string(sizeof(void*) * 8) + "-bit build";
    utsname system{};
    if (::uname(&system) != 0)
        return "unknown system, " + build;
    return std::string(system.sysname) + " " + system.release + " " + system.machine + ", " + build;
}

// Opened without waiting: a plain open of a FIFO waits for its reader, for ever if none
// comes, before a single command went out. Without one the open fails at once (ENXIO);
// with one, writes block again as on any file, and O_NOCTTY keeps a terminal named as
// the trace from becoming the program's own.
std::FILE* openTraceFile(const std::string& path, std::string& problem)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        const int failure = errno;
        struct stat status {};
        const bool fifo = ::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
        problem = failure == ENXIO && fifo ? "nobody reads the FIFO: start its reader first" : std::strerror(failure);
        return nullptr;
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    const bool blocking = flags >= 0 && ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
    std::FILE* file = blocking ? ::fdopen(descriptor, "w") : nullptr;
    if (!file) {
        problem = std::strerror(errno);
        ::close(descriptor);
    }
    return file;
}

}  // namespace core
