// Other holders of an open device on Linux. Exclusive use (TIOCEXCL, flock) keeps out
// the programs that open a port later; this finds those that had it open already.
#pragma once

#include <sys/types.h>

// True when a descriptor other than `ownFd` of this process refers to the character
// device `device`, in this process or in any other that this user may look into
// (/proc/<pid>/fd). Processes that end during the look, or that the user may not
// see, count as not holding it.
bool deviceOpenElsewhere(dev_t device, int ownFd);
