#pragma once

// What a program under test sees of the testbed: plain POSIX calls on /sys
// and /dev, redirected by the umockdev preload.

#include <string>

namespace hostside {

// Target of a symlink, or "" when it is not one.
std::string readLink(const std::string& path);
// Last component of the symlink target ("" when not a link).
std::string linkBaseName(const std::string& path);
// Whole content of a file, or "<missing>" when it cannot be opened.
std::string readText(const std::string& path);
bool exists(const std::string& path);
// Opens a port the way a serial layer does; -1 and errno on failure.
int openPort(const std::string& devNode);
// True when the descriptor is a character device (isatty() is false under
// the preload).
bool isCharDevice(int fd);
// Reads until `count` bytes arrived, `timeoutMs` passed or the port hung up;
// returns what came.
std::string readFor(int fd, std::size_t count, int timeoutMs);
// Writes everything; false on error.
bool writeAll(int fd, const std::string& bytes);

}  // namespace hostside
