// What stands between the technician and the cable, in plain words with the fix, from
// the facts the machine shows.
#pragma once

#include "MachineFacts.h"

#include <string>
#include <vector>

namespace diagnosis {

struct Finding {
    bool blocks = false;  // the port cannot be used until it is fixed
    std::string text;     // what was found
    std::string fix;      // what to do; empty when nothing needs doing
};

// "ttyUSB0: TARVO K7 (0403:6001, FTDI, driver ftdi_sio)", or for a device without a port
// "USB device 1-2: TARVO K7 (0403:6001), no serial port".
std::string headingOf(const UsbSerialDevice& device);

// Everything found about one device, in the order a technician deals with it.
std::vector<Finding> findingsFor(const UsbSerialDevice& device, const MachineFacts& machine);

// The device has a port and nothing found blocks it.
bool portReady(const UsbSerialDevice& device, const std::vector<Finding>& findings);

// When no USB serial port is listed: one line naming why, for a device that looks like a
// USB serial adapter without a port (no driver bound, its interface taken by another
// program, Windows without the driver); empty when there is none.
std::string noPortCause(const MachineFacts& machine);

// The same in a few words, for the window's guidance (which has room for two short lines
// under its own text): "USB adapter 0403:6001 has no serial driver: \"sudo modprobe
// ftdi_sio\"."; empty when there is none.
std::string noPortCauseLine(const MachineFacts& machine);

// "Held by minicom (process 4242)." for the programs that have a port open; empty for
// none. The serial component names a port's holders with the same sentence.
using serial::holdersSentence;

}  // namespace diagnosis
