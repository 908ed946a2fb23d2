// Runs a command against simulated USB serial ports, built the way the port listing's
// tests build them: ttyUSB0 is a TARVO K7 cable, ttyUSB1 an FTDI adapter of another
// product. Used to try the udev rule with "udevadm test" on sysfs the project knows.
//   usb_ports_run COMMAND [ARGUMENT]...     exits with the command's exit code
#include "UsbTestbed.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: usb_ports_run COMMAND [ARGUMENT]...\n");
        return 2;
    }
    try {
        sim::UsbTestbed testbed(sim::UsbTestbed::Mode::ForChildProcesses);
        testbed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
        testbed.addUsbSerialAdapter("ttyUSB1", "FT232R USB UART");

        const pid_t child = ::fork();
        if (child == 0) {
            const char* preload = std::getenv("LD_PRELOAD");
            const std::string withTestbed = std::string("libumockdev-preload.so.0") +
                                            (preload && *preload ? std::string(":") + preload : "");
            ::setenv("LD_PRELOAD", withTestbed.c_str(), 1);
            ::execvp(argv[1], argv + 1);
            std::perror(argv[1]);
            ::_exit(127);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child)
            return 127;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "usb_ports_run: %s\n", error.what());
        return 127;
    }
}
