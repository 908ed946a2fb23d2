// Whether a name the user typed can name a serial port on this platform, told before
// anything is opened. One file per platform.
#pragma once

#include <string>

namespace ports {

// Empty when `name` (bare, "ttyUSB0" or "COM5", or as a device path) may name a serial
// port here; otherwise what is wrong with it, in plain words ("not a serial port; name a
// port as ..."). A name that may be a port that is not present passes: its open tells.
std::string serialPortNameProblem(const std::string& name);

// Whether `name` (bare or as a device path) is a serial port present on this system,
// on USB or not.
bool serialPortPresent(const std::string& name);

}  // namespace ports
