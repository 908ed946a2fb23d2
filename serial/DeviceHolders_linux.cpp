// Other holders of a device, from the descriptor links in /proc: one pass over the
// processes, one readlink per descriptor, a stat only for links into a /dev directory.
#include "DeviceHolders.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <string>
#include <unistd.h>

namespace {

bool isNumber(const char* name)
{
    if (*name == '\0')
        return false;
    for (; *name; ++name) {
        if (*name < '0' || *name > '9')
            return false;
    }
    return true;
}

// Device nodes live in a /dev directory. Other links are not followed, so that a file
// on an unreachable network file system cannot hold up the open.
bool mayBeDeviceNode(const char* target)
{
    return target[0] == '/' && std::strstr(target, "/dev/") != nullptr;
}

bool sameDevice(const struct stat& a, const struct stat& b)
{
    return S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) &&
           (a.st_rdev == b.st_rdev || (a.st_dev == b.st_dev && a.st_ino == b.st_ino));
}

// `fdDir` is /proc/<pid>/fd, owned here.
bool anyDescriptorRefersTo(int fdDir, const struct stat& node)
{
    DIR* dir = fdopendir(fdDir);
    if (!dir) {
        close(fdDir);
        return false;
    }
    bool found = false;
    while (!found) {
        const dirent* entry = readdir(dir);
        if (!entry)
            break;
        if (!isNumber(entry->d_name))
            continue;
        char target[PATH_MAX];
        const ssize_t length = readlinkat(fdDir, entry->d_name, target, sizeof target - 1);
        if (length <= 0)
            continue;  // closed meanwhile
        target[length] = '\0';
        if (!mayBeDeviceNode(target))
            continue;
        struct stat st {};
        found = fstatat(fdDir, entry->d_name, &st, 0) == 0 && sameDevice(st, node);
    }
    closedir(dir);
    return found;
}

}  // namespace

bool deviceHeldOpen(const struct stat& node)
{
    const int procFd = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0)
        return false;
    DIR* processes = fdopendir(procFd);
    if (!processes) {
        close(procFd);
        return false;
    }
    bool found = false;
    while (!found) {
        const dirent* entry = readdir(processes);
        if (!entry)
            break;
        if (!isNumber(entry->d_name))
            continue;
        const std::string fdPath = std::string(entry->d_name) + "/fd";
        // Fails for a process that has ended or that belongs to another user.
        const int fdDir = openat(procFd, fdPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fdDir < 0)
            continue;
        found = anyDescriptorRefersTo(fdDir, node);
    }
    closedir(processes);
    return found;
}
