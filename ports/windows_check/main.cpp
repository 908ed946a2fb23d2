// Prints the USB serial ports the listing finds, one entry a line: a quick look at the
// listing on a Windows machine, where the tests cannot run.
#include "UsbSerialPorts.h"

#include <cstdio>

int main()
{
    const std::vector<std::string> ports = listUsbSerialPorts();
    std::printf("%u USB serial port(s)\n", static_cast<unsigned>(ports.size()));
    for (const std::string& entry : ports)
        std::printf("%s\n", entry.c_str());
    return 0;
}
