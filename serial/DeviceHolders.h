// Other holders of a device on Linux. Exclusive use (TIOCEXCL, flock) keeps out the
// programs that open a port later; this finds those that have it open already.
#pragma once

#include "HolderNames.h"

#include <string>
#include <sys/stat.h>
#include <vector>

namespace serial {

// True when a descriptor of a process this user may look into (/proc/<pid>/fd, this
// process included) refers to the character device that `node` describes: the same node,
// or another node with its device number. Processes that end during the look, or that
// the user may not see, count as not holding it.
bool deviceHeldOpen(const struct stat& node);

// Whether a descriptor whose link reads `target` may refer to a device node: only a path
// in /dev is followed, so that a file on an unreachable network file system (whose path
// may well hold "/dev/" further on) cannot hold up the open.
bool mayBeDeviceNode(const char* target);

// Every process this user may look into that holds the device open, by process id;
// this process is left out. Unlike the look at open, it follows every absolute link (a
// device node may sit outside /dev, as a USB bus node in a container does): it serves
// reports of what went wrong, never the way to an open.
std::vector<DeviceHolder> deviceHolders(const struct stat& node);

// The command name of a process ("brltty"); empty when it has ended or cannot be seen.
std::string processName(int pid);

// The processes whose command name is `name`, by process id.
std::vector<DeviceHolder> processesNamed(const std::string& name);

}  // namespace serial
