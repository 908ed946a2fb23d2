/*
 * Answers questions about the running process and a directory tree by reading them afresh on each
 * call, so a result describes only that moment. The descriptor functions share one walk over
 * /proc/self/fd, which hands each descriptor's number and link target to a callback that counts or
 * collects. The flags and status readers scan a text file for a label and parse the number behind
 * it.
 */
#include "ProcessProbes.h"

#include <QThreadPool>
#include <QtTest>

#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace probes {

namespace {

// Calls `visit(fd, target)` for every descriptor of this process but the one that reads
// the directory.
template <class Visit>
void forEachDescriptor(Visit visit)
{
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = std::atoi(entry->d_name);
        // The walk's own directory descriptor is listed too and would add one to each count.
        if (fd == dirfd(dir))
            continue;
        // readlink() writes no terminator: the zero fill and the byte held back supply it, and a
        // target is cut at 255 characters.
        char target[256] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (readlink(link.c_str(), target, sizeof target - 1) <= 0)
            continue;
        visit(fd, std::string(target));
    }
    closedir(dir);
}

}  // namespace

int nonSocketDescriptorCount()
{
    int count = 0;
    forEachDescriptor([&](int, const std::string& target) {
        // rfind() from position 0 is a prefix test, so "socket:[1234]" is left out whatever its
        // inode number.
        if (target.rfind("socket:", 0) != 0 && target != "anon_inode:inotify")
            ++count;
    });
    return count;
}

int nonSocketDescriptorCountAtRest(int expected)
{
    QThreadPool::globalInstance()->waitForDone();
    // The wait's outcome is dropped: after a timeout the caller gets the count as it stands and
    // can compare it itself.
    if (expected >= 0)
        (void)QTest::qWaitFor([&] { return nonSocketDescriptorCount() == expected; }, 3000);
    return nonSocketDescriptorCount();
}

std::vector<int> descriptorsOn(const std::string& target)
{
    std::vector<int> found;
    forEachDescriptor([&](int fd, const std::string& linkTarget) {
        if (linkTarget == target)
            found.push_back(fd);
    });
    return found;
}

long descriptorFlags(int fd)
{
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
    std::string line;
    while (std::getline(info, line)) {
        // strtol() skips the tab after the label and reads octal: "flags:" followed by 0100002
        // gives 32770.
        if (line.rfind("flags:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 8);
    }
    return -1;
}

long statusKb(const std::string& field)
{
    const std::string label = field + ":";
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon in the label stops a field from matching a longer name that begins with it.
        if (line.rfind(label, 0) == 0)
            return std::strtol(line.c_str() + label.size(), nullptr, 10);
    }
    return -1;
}

std::vector<std::string> entriesBelow(const std::string& dir)
{
    std::vector<std::string> found;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        found.push_back(std::filesystem::relative(it->path(), dir).string());
    return found;
}

}  // namespace probes
