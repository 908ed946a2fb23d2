// Other holders of a device, from the descriptor links in /proc: one pass over the
// processes, one readlink per descriptor, a stat only for links into /dev.
#include "DeviceHolders.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <string>
#include <unistd.h>

namespace serial {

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

// The same device number, or the very same node (which a device emulation may present
// as a character device only to the program that opens it by name).
bool sameDevice(const struct stat& a, const struct stat& b)
{
    return (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev) ||
           (a.st_dev == b.st_dev && a.st_ino == b.st_ino);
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
bool descriptorRefersTo(int fdDir, const char* fd, const struct stat& node, bool onlyDevLinks)
{
    char target[PATH_MAX];
    const ssize_t length = readlinkat(fdDir, fd, target, sizeof target - 1);
    if (length <= 0)
        return false;  // closed meanwhile
    target[length] = '\0';
    struct stat st {};
    return (!onlyDevLinks || mayBeDeviceNode(target)) && target[0] == '/' && fstatat(fdDir, fd, &st, 0) == 0 && sameDevice(st, node);
}

// Whether the process `pid` (a directory name under /proc) has a descriptor on `node`.
bool processHolds(int procFd, const char* pid, const struct stat& node, bool onlyDevLinks)
{
    // Fails for a process that has ended or that belongs to another user.
    const int fdDir = openat(procFd, (std::string(pid) + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDir < 0)
        return false;
    return anyNumberedEntry(fdDir, [&](const char* fd) { return descriptorRefersTo(fdDir, fd, node, onlyDevLinks); });
}

// Calls `visit` with each process directory name under /proc until one call returns true.
template <class Visit>
bool anyProcess(Visit visit)
{
    const int procFd = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procFd < 0)
        return false;
    // The directory stream owns procFd until the walk ends; the visits use it meanwhile.
    return anyNumberedEntry(procFd, [&](const char* pid) { return visit(procFd, pid); });
}

}  // namespace

bool mayBeDeviceNode(const char* target)
{
    return std::strncmp(target, "/dev/", 5) == 0;
}

HolderPass::HolderPass(const struct stat& node, int ownDescriptor)
    : m_node(node), m_ownDescriptor(ownDescriptor), m_self(getpid())
{
    m_processes = opendir("/proc");
    if (!m_processes)
        finish(false);
}

HolderPass::~HolderPass()
{
    finish(m_held);
}

void HolderPass::finish(bool held)
{
    if (m_descriptors)
        closedir(m_descriptors);
    if (m_processes)
        closedir(m_processes);
    m_descriptors = m_processes = nullptr;
    m_held = held;
    m_over = true;
}

bool HolderPass::nextProcess()
{
    while (const dirent* entry = readdir(m_processes)) {
        if (!isNumber(entry->d_name))
            continue;
        // Fails for a process that has ended or that belongs to another user.
        const int fdDir = openat(dirfd(m_processes), (std::string(entry->d_name) + "/fd").c_str(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fdDir < 0)
            continue;
        m_descriptors = fdopendir(fdDir);
        if (!m_descriptors) {
            close(fdDir);
            continue;
        }
        m_lookingAtSelf = std::atoi(entry->d_name) == m_self;
        return true;
    }
    return false;
}

bool HolderPass::step(Clock::time_point until)
{
    while (!m_over) {
        if (!m_descriptors && !nextProcess()) {
            finish(false);
            break;
        }
        const dirent* entry = readdir(m_descriptors);
        if (!entry) {
            closedir(m_descriptors);
            m_descriptors = nullptr;
        } else if (isNumber(entry->d_name) &&
                   !(m_lookingAtSelf && std::atoi(entry->d_name) == m_ownDescriptor) &&
                   descriptorRefersTo(dirfd(m_descriptors), entry->d_name, m_node, true)) {
            finish(true);
        }
        if (Clock::now() >= until)
            break;
    }
    return m_over;
}

bool deviceHeldOpen(const struct stat& node)
{
    HolderPass pass(node, -1);
    pass.step(HolderPass::Clock::time_point::max());
    return pass.held();
}

std::vector<DeviceHolder> deviceHolders(const struct stat& node)
{
    const int self = getpid();
    std::vector<DeviceHolder> holders;
    anyProcess([&](int procFd, const char* pid) {
        const int number = std::atoi(pid);
        if (number != self && processHolds(procFd, pid, node, false))
            holders.push_back({number, processName(number)});
        return false;
    });
    return holders;
}

std::string processName(int pid)
{
    const int fd = open(("/proc/" + std::to_string(pid) + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[64];
    const ssize_t length = read(fd, buffer, sizeof buffer);
    close(fd);
    std::string name(buffer, length > 0 ? std::size_t(length) : 0);
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

std::vector<DeviceHolder> processesNamed(const std::string& name)
{
    std::vector<DeviceHolder> found;
    anyProcess([&](int, const char* pid) {
        const int number = std::atoi(pid);
        if (processName(number) == name)
            found.push_back({number, name});
        return false;
    });
    return found;
}

}  // namespace serial
