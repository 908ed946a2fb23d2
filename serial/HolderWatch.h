// The look for other holders before an open, made cheap by following the device node.
//
// A pass over /proc costs a readlink per descriptor of every process (hundreds of
// milliseconds on a desktop with a browser). Once such a pass has found a node free, an
// inotify watch on it tells whether anything has opened it since: until an open or a close
// is seen, the node is still free and the answer costs a read of the watch. A close (this
// process's own among them) sets off a new pass on a thread of the watch's own, so that the
// next look finds the node free again without a pass of its own.
#pragma once

#include <string>
#include <sys/stat.h>

// What deviceHeldOpen(node) tells for the node at `path`, `node` being what stat() gave for
// it. Falls back to the pass over /proc whenever the node cannot be followed (no inotify,
// no read permission, a child forked from this process).
bool deviceHeldOpenAt(const std::string& path, const struct stat& node);

// Waits until the watch's thread has no pass under way or to come for the closes seen so far
// (at most a few seconds): its passes hold descriptors of /proc while they run, which a count
// of this process's descriptors at rest must not see.
void waitUntilHolderWatchIdle();
