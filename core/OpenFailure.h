// What the user reads when a port cannot be opened.
#pragma once

#include "SerialPort.h"

#include <string>

namespace core {

// By the component's error code: the port is gone (2), in use (5) or refused the rate
// (87); anything else is the component's own message. A port this user may not use gets
// a message of its own that names the fix, read from the device node. `portName` is the
// bare name ("ttyUSB0"), `devicePath` the node that was opened ("/dev/ttyUSB0").
std::string openFailureMessage(const SerialError& failure, const std::string& portName, const std::string& devicePath,
                               int baudRate);

}  // namespace core
