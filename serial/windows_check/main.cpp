// serial_check COMn: opens the port as the tool does (300 baud, DTR off) and prints what
// the serial-port component reports, or the message of its failure.
#include "CommInt.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: serial_check COMn\n");
        return 2;
    }
    TComm comm(nullptr);  // no events wanted here
    try {
        comm.setDeviceName(TComm::devicePathFor(argv[1]));
        comm.setWriteBufSize(8192);
        comm.WriteTimeout = 2000;
        comm.setBaudRate(300);
        comm.Open();
        comm.SetDtr(false);
        std::printf("%s open: input queue %d, output queue %d, DSR %s\n", argv[1],
                    comm.InputQueueCount(), comm.OutputQueueCount(), comm.IsDsrOn() ? "on" : "off");
        comm.Close();
        return 0;
    } catch (const ECommError& e) {
        std::printf("%s\n", e.what());
        return 1;
    }
}
