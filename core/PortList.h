// The USB serial ports present right now, in the port list's order.
#pragma once

#include "PortEntry.h"

#include <string>
#include <vector>

namespace core {

// The ports, sorted by their entries ("ttyUSB0 TARVO K7 on bus USB") without regard to
// letter case, character by character (so COM10 comes before COM2).
std::vector<ports::PortEntry> presentUsbSerialPorts();

// Whether the port ("ttyUSB0") is among them.
bool isPresentUsbSerialPort(const std::string& port);

// Empty when `name` may name a serial port on this platform; otherwise why it cannot.
std::string portNameProblem(const std::string& name);

// Whether `name` is a serial port present here, on USB or not.
bool serialPortPresent(const std::string& name);

}  // namespace core
