// Other holders of a device on Linux. Exclusive use (TIOCEXCL, flock) keeps out the
// programs that open a port later; this finds those that have it open already.
#pragma once

#include "HolderNames.h"

#include <chrono>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace serial {

// True when a descriptor of a process this user may look into (/proc/<pid>/fd, this
// process included) refers to the character device that `node` describes: the same node,
// or another node with its device number. Processes that end during the look, or that
// the user may not see, count as not holding it.
bool deviceHeldOpen(const struct stat& node);

// The pass of deviceHeldOpen made in steps, each going on where the last one stopped, so
// that a program can make it while it waits for something else. `ownDescriptor` (this
// process's own descriptor on the device, -1 for none) is left out: every other
// descriptor counts, this process's others included.
class HolderPass {
public:
    using Clock = std::chrono::steady_clock;
    HolderPass(const struct stat& node, int ownDescriptor);
    ~HolderPass();
    HolderPass(const HolderPass&) = delete;
    HolderPass& operator=(const HolderPass&) = delete;

    // Goes on with the pass until it is over or `until` has passed (it overruns by one
    // system call at most); whether it is over.
    bool step(Clock::time_point until);
    bool over() const { return m_over; }
    // Once over: whether a descriptor other than the own one refers to the device.
    bool held() const { return m_held; }

private:
    bool nextProcess();  // opens the next process's descriptor list; false after the last
    void finish(bool held);

    struct stat m_node;
    int m_ownDescriptor;
    int m_self;
    DIR* m_processes = nullptr;    // /proc
    DIR* m_descriptors = nullptr;  // /proc/<pid>/fd of the process being looked at
    bool m_lookingAtSelf = false;
    bool m_over = false;
    bool m_held = false;
};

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
