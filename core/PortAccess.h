// Who may use a port, as far as the platform tells. One file per platform.
#pragma once

#include <string>

namespace core {

// The group that owns the device node when joining it lets the user read and write the
// port: never root's group, and only when the node's mode gives the group both. Empty
// otherwise, and always on Windows.
std::string groupThatMayUse(const std::string& devicePath);

}  // namespace core
