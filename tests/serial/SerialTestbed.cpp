/*
 * The constructor adds the adapter and keeps its modem lines and cable-end descriptor; the other
 * methods act on that one port, through files under the testbed's root directory or through the
 * descriptor.
 */
#include "SerialTestbed.h"

#include <algorithm>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

SerialTestbed::SerialTestbed()
{
    m_testbed.addUsbSerialAdapter("ttyUSB0", "FT232R USB UART");
    m_lines = m_testbed.modemLines("ttyUSB0");
    m_masterFd = m_testbed.masterFd("ttyUSB0");
}

int SerialTestbed::masterFd() const
{
    return m_masterFd;
}

void SerialTestbed::unplug()
{
    m_testbed.removePort("ttyUSB0");
}

void SerialTestbed::allowOtherUsers(unsigned mode)
{
    const std::string root = m_testbed.rootDir();
    // Others need search permission on the root directory, and write permission on a Unix socket
    // to connect to it. For /dev/ttyUSB0 the second socket is ioctl/dev/ttyUSB0 under the root.
    chmod(root.c_str(), 0755);
    chmod((root + "/ioctl/_default").c_str(), 0777);
    chmod((root + "/ioctl" + devicePath()).c_str(), 0777);
    if (chmod((root + devicePath()).c_str(), mode) != 0)
        throw std::runtime_error("cannot change the mode of the node");
}

void SerialTestbed::addPlainFile(const std::string& name)
{
    std::ofstream(m_testbed.rootDir() + "/dev/" + name) << "not a device\n";
}

std::string SerialTestbed::readFromCable(int count, int timeoutMs)
{
    std::string bytes;
    while (static_cast<int>(bytes.size()) < count) {
        pollfd pfd{m_masterFd, POLLIN, 0};
        // The timeout starts anew for each chunk. Silence or a failure ends the loop, and the
        // bytes read so far are returned, possibly fewer than count.
        if (poll(&pfd, 1, timeoutMs) <= 0)
            break;
        char buffer[256];
        const ssize_t n = read(m_masterFd, buffer, std::min<size_t>(sizeof buffer, count - bytes.size()));
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

std::unique_ptr<sim::CableOnPort> SerialTestbed::plugInCable()
{
    return std::make_unique<sim::CableOnPort>(m_testbed, "ttyUSB0");
}
