#pragma once

// One USB serial adapter, /dev/ttyUSB0, on a fresh umockdev testbed. The node is a
// pseudo-terminal whose other end (masterFd) plays the cable; sim's modem lines answer
// the line requests and every other ioctl reaches the pseudo-terminal, so termios,
// FIONREAD, TIOCOUTQ and TIOCEXCL work as on a real tty.
// Needs the umockdev preload (umockdev-wrapper).

#include "CableOnPort.h"
#include "ModemLines.h"
#include "UsbTestbed.h"

#include <memory>
#include <string>

class SerialTestbed {
public:
    SerialTestbed();

    static const char* devicePath() { return "/dev/ttyUSB0"; }
    int masterFd() const;  // owned by umockdev: never close it
    sim::ModemLines& lines() const { return *m_lines; }
    void unplug();  // the adapter is pulled out: the port hangs up

    // Lets another user reach the testbed and its ioctl sockets, and gives the node
    // `mode` (it lands on the pseudo-terminal the node links to).
    void allowOtherUsers(unsigned mode);
    // A regular file that the preload shows as /dev/<name>.
    void addPlainFile(const std::string& name);
    // Bytes the program wrote, as the cable end reads them (waits up to timeoutMs).
    std::string readFromCable(int count, int timeoutMs = 2000);
    // A simulated cable on the port from now on, which then reads all the program writes
    // (readFromCable sees nothing more). Destroy it before the testbed.
    std::unique_ptr<sim::CableOnPort> plugInCable();

private:
    sim::UsbTestbed m_testbed;
    std::shared_ptr<sim::ModemLines> m_lines;
    int m_masterFd = -1;
};
