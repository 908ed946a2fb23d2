// The USB serial ports present right now, as the port list shows them.
#pragma once

#include "PortEntry.h"

#include <string>
#include <vector>

namespace core {

// The ports, sorted by their entries ("ttyUSB0 TARVO K7 on bus USB") without regard to
// letter case, character by character (so COM10 comes before COM2).
std::vector<ports::PortEntry> presentUsbSerialPorts();

// The entries as the port list shows them, in the same order.
std::vector<std::string> entryLines(const std::vector<ports::PortEntry>& ports);

// Whether the port ("ttyUSB0") is among them.
bool isPresentUsbSerialPort(const std::string& port);

// Everything before an entry's first blank; the whole entry when it has none.
std::string portNameOf(const std::string& entry);

// Empty when `name` may name a serial port on this platform; otherwise why it cannot.
std::string portNameProblem(const std::string& name);

// Whether `name` is a serial port present here, on USB or not.
bool serialPortPresent(const std::string& name);

}  // namespace core
