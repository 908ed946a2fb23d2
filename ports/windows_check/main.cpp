// Prints the USB serial ports the listing finds, one entry a line: a quick look at the
// listing on a Windows machine, where the tests cannot run.
#include "UsbSerialPorts.h"

#include <cstdio>

int main()
{
    const std::vector<ports::PortEntry> present = ports::listUsbSerialPorts();
    std::printf("%u USB serial port(s)\n", static_cast<unsigned>(present.size()));
    for (const ports::PortEntry& entry : present)
        std::printf("%s\n", ports::entryLine(entry).c_str());
    return 0;
}
