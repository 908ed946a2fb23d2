// What this process holds, read from /proc: open descriptors, their flags, resident memory.
#pragma once

#include <string>
#include <vector>

namespace probes {

// Open descriptors other than sockets and inotify watches. Sockets only measure umockdev:
// its preload keeps one to the testbed for each device descriptor and leaks one whenever an
// open() of a /dev name fails. The window keeps an inotify watch on each listed port's node,
// which comes and goes with the port list, not with an operation.
int nonSocketDescriptorCount();

// The same count once the process is at rest: Qt's painting has ended the threads it
// borrows from the global thread pool (each holds an eventfd), and umockdev has taken back
// the descriptor it lends its own thread for each ioctl. Waits up to 3 s for the count to
// come down to `expected`.
int nonSocketDescriptorCountAtRest(int expected = -1);

// The descriptors whose /proc/self/fd link reads `target` ("/dev/pts/3").
std::vector<int> descriptorsOn(const std::string& target);

// The "flags:" field of /proc/self/fdinfo/<fd> (octal, as open() flags); -1 when unreadable.
long descriptorFlags(int fd);

// A field of /proc/self/status in kB ("VmRSS", "RssAnon", "RssFile"); -1 when unreadable.
long statusKb(const std::string& field);
// VmRSS: resident memory, heap and stacks (RssAnon) and mapped files (RssFile) alike.
inline long residentKb() { return statusKb("VmRSS"); }

// Regular files, links and directories below `dir`, as paths relative to it.
std::vector<std::string> entriesBelow(const std::string& dir);

}  // namespace probes
