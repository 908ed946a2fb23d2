// serial_check COMn [TEXT]: opens the port as the tool does (300 baud, DTR off) and prints
// what the serial-port component reports, or the message of its failure. With TEXT, sends
// it and prints the bytes that come back within a second of the last one (two at most).
#include "SerialPort.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

// What comes back within a second of the last byte, for two seconds at most.
std::string readReply(serial::SerialPort& comm)
{
    using Clock = serial::SerialPort::Clock;
    const auto end = Clock::now() + std::chrono::seconds(2);
    std::string reply;
    for (;;) {
        char buffer[64];
        const auto nextByteBy = std::min(end, Clock::now() + std::chrono::seconds(1));
        const int got = comm.read(buffer, 1, nextByteBy);
        if (got <= 0)
            return reply;
        reply.append(buffer, static_cast<std::size_t>(got));
        const int more = comm.read(buffer, sizeof buffer);  // what came with it
        if (more > 0)
            reply.append(buffer, static_cast<std::size_t>(more));
        if (Clock::now() >= end)
            return reply;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: serial_check COMn [TEXT]\n");
        return 2;
    }
    serial::SerialPort comm;
    try {
        comm.setDeviceName(serial::SerialPort::devicePathFor(argv[1]));
        comm.writeTimeoutMs = 2000;
        comm.setBaudRate(300);
        comm.open();
        comm.setDtr(false);
        std::printf("%s open: input queue %d, output queue %d, DSR %s\n", argv[1],
                    comm.inputQueueCount(), comm.outputQueueCount(), comm.isDsrOn() ? "on" : "off");
        if (argc == 3) {
            const std::string text = argv[2];
            const int sent = comm.write(text.data(), static_cast<int>(text.size()));
            std::printf("sent %d of %zu bytes, reply \"%s\"\n", sent, text.size(), readReply(comm).c_str());
        }
        comm.close();
        return 0;
    } catch (const serial::SerialError& e) {
        std::printf("%s\n", e.what());
        return 1;
    }
}
