// Other holders of a device, from the descriptor links in /proc: one pass over the
// processes, one readlink per descriptor, a stat only for links into /dev.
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

bool sameDevice(const struct stat& a, const struct stat& b)
{
    return S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) &&
           (a.st_rdev == b.st_rdev || (a.st_dev == b.st_dev && a.st_ino == b.st_ino));
}

// Calls `visit` with the name of each entry of the directory `dirFd` (owned here) that is
// a number, until one call returns true; returns whether one did.
template <class Visit>
bool anyNumberedEntry(int dirFd, Visit visit)
{
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return false;
    }
    bool found = false;
    while (!found) {
        const dirent* entry = readdir(dir);
        if (!entry)
            break;
        if (isNumber(entry->d_name))
            found = visit(entry->d_name);
    }
    closedir(dir);
    return found;
}

// Whether descriptor `fd` listed in `fdDir` (/proc/<pid>/fd) refers to the device of `node`.
bool descriptorRefersTo(int fdDir, const char* fd, const struct stat& node)
{
    char target[PATH_MAX];
    const ssize_t length = readlinkat(fdDir, fd, target, sizeof target - 1);
    if (length <= 0)
        return false;  // closed meanwhile
    target[length] = '\0';
    struct stat st {};
    return mayBeDeviceNode(target) && fstatat(fdDir, fd, &st, 0) == 0 && sameDevice(st, node);
}

}  // namespace

bool mayBeDeviceNode(const char* target)
{
    return std::strncmp(target, "/dev/", 5) == 0;
}

bool deviceHeldOpen(const struct stat& node)
{
    const int procFd = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0)
        return false;
    return anyNumberedEntry(procFd, [&](const char* pid) {
        // Fails for a process that has ended or that belongs to another user.
        const int fdDir = openat(procFd, (std::string(pid) + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fdDir < 0)
            return false;
        return anyNumberedEntry(fdDir, [&](const char* fd) { return descriptorRefersTo(fdDir, fd, node); });
    });
}
