// Lists the serial ports present right now whose device sits on the USB bus.
#pragma once

#include <string>
#include <vector>

// Replaces the list's contents with one entry per present USB serial port:
// port name, " ", device description, " on bus ", "USB". Unsorted.
// When the device listing itself cannot be obtained the list is left unchanged.
void listUsbSerialPorts(std::vector<std::string>& list);
