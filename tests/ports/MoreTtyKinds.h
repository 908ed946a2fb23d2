// Devices beside the shared testbed's builders, for the listing's tests and benchmark.
#pragma once

#include <string>

namespace sim {
class UsbTestbed;
}

// A built-in port as recent kernels show it: the tty's device is a serial-base port
// below the pnp device ("pnp0/00:05/00:05:0/00:05:0.0/tty/ttyS1").
void addSerialBasePort(sim::UsbTestbed& testbed, const std::string& ttyName);
// A port of a PCI serial card: the tty's device is the PCI function.
void addPciSerialPort(sim::UsbTestbed& testbed, const std::string& ttyName);
// A USB device with an interface and no tty (a mouse).
void addUsbMouse(sim::UsbTestbed& testbed);
