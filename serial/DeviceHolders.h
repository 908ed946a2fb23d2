// Other holders of a device on Linux. Exclusive use (TIOCEXCL, flock) keeps out the
// programs that open a port later; this finds those that have it open already.
#pragma once

#include <sys/stat.h>

// True when a descriptor of a process this user may look into (/proc/<pid>/fd, this
// process included) refers to the character device that `node` describes: the same node,
// or another node with its device number. Processes that end during the look, or that
// the user may not see, count as not holding it.
bool deviceHeldOpen(const struct stat& node);

// Whether a descriptor whose link reads `target` may refer to a device node: only a path
// in /dev is followed, so that a file on an unreachable network file system (whose path
// may well hold "/dev/" further on) cannot hold up the open.
bool mayBeDeviceNode(const char* target);
