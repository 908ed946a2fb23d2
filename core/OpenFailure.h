// What the user reads when a port cannot be opened.
#pragma once

#include "SerialPort.h"

#include <string>

namespace core {

// By the failure's cause: the port is gone, in use, refused the rate or refused its
// settings; anything else is the component's own message. A port this user may not use
// gets a message of its own that names the fix, read from the device node. `portName` is
// the bare name ("ttyUSB0"), `devicePath` the node that was opened ("/dev/ttyUSB0").
std::string openFailureMessage(const serial::SerialError& failure, const std::string& portName, const std::string& devicePath,
                               int baudRate);

// How this user may get the right to open `devicePath`: join the group that owns it, or
// install the device rule.
std::string permissionFix(const std::string& devicePath);

// The open failed because this user may not use the port, so another port would not
// help either. (Windows cannot tell a forbidden port from a busy one.)
bool isPermissionDenied(const serial::SerialError& failure);

}  // namespace core
