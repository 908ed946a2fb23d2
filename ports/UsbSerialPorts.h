// Lists the serial ports present right now whose device sits on the USB bus.
#pragma once

#include "PortEntry.h"

#include <vector>

namespace ports {

// One entry per present USB serial port. Unsorted; empty when the device listing itself
// cannot be obtained.
std::vector<PortEntry> listUsbSerialPorts();

}  // namespace ports
