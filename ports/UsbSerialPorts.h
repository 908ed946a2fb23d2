// Lists the serial ports present right now whose device sits on the USB bus.
#pragma once

#include <string>
#include <vector>

// One entry per present USB serial port: port name, " ", device description, " on bus ",
// "USB". Unsorted; empty when the device listing itself cannot be obtained.
std::vector<std::string> listUsbSerialPorts();
