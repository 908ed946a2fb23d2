// `tarvo_k7_ctl activate` against the simulated cable paced at 300 baud, as a program of its
// own: wall time from its start to its end, against the protocol's floor. Beside it, what
// makes up the rest: the core's activation in this process (the waits alone) and
// `tarvo_k7_ctl list` (start-up, port listing and exit, no cable).
//   bench_ctl activate [runs]
// Runs under umockdev-wrapper; the program inherits the preload.
#include "Activation.h"
#include "CableOnPort.h"
#include "PortWaiting.h"
#include "UsbTestbed.h"
#include "WireFloor.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs the program with its output thrown away; its exit status, or -1.
int runQuietly(const std::vector<const char*>& arguments)
{
    const pid_t child = fork();
    if (child == 0) {
        const int nowhere = open("/dev/null", O_WRONLY);
        dup2(nowhere, STDOUT_FILENO);
        dup2(nowhere, STDERR_FILENO);
        std::vector<char*> argv;
        for (const char* argument : arguments)
            argv.push_back(const_cast<char*>(argument));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Run {
    double wallMs = 0;
    double floorMs = 0;
    std::string commands;
    int exitStatus = -1;
};

enum class How { Program, InProcess };

Run runActivate(bool supplyAlreadyOn, How how)
{
    sim::UsbTestbed testbed;
    testbed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    sim::CableOnPort port(testbed, "ttyUSB0", sim::CableTiming::baud300());
    port.cable().setRelay(sim::Relay::Phase2Unpowered);
    if (supplyAlreadyOn) {
        port.cable().receive("m9");
        port.cable().clearRecord();
    }

    Run run;
    const Clock::time_point start = Clock::now();
    if (how == How::Program) {
        run.exitStatus = runQuietly({TARVO_K7_CTL, "activate"});
    } else {
        serial::SerialPort comm;
        core::PortWaiting waiting(comm);
        core::Progress silent;
        core::CommandChannel channel(comm, waiting, silent);
        core::CableRun cableRun;
        core::activate(channel, "ttyUSB0", cableRun);
        run.exitStatus = core::relayHasPower(cableRun.finalVerdict()) ? 0 : 1;
    }
    run.wallMs = msSince(start);
    if (std::getenv("BENCH_TRACE")) {
        // When the cable received each command, from the start of the run.
        for (const sim::ReceivedCommand& command : port.received())
            std::fprintf(stderr, "%s at %.0f ms  ", command.text.c_str(),
                         std::chrono::duration<double, std::milli>(command.time - start).count());
        std::fprintf(stderr, "end at %.0f ms\n", run.wallMs);
    }
    const std::vector<std::string> commands = port.commands();
    run.floorMs = bench::protocolFloorMs(commands);
    for (const std::string& command : commands)
        run.commands += (run.commands.empty() ? "" : " ") + command;
    return run;
}

// Start-up, port listing and exit of the program, with the cable's port present.
double listMs()
{
    sim::UsbTestbed testbed;
    testbed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    const Clock::time_point start = Clock::now();
    runQuietly({TARVO_K7_CTL, "list"});
    return msSince(start);
}

int benchActivate(int runs)
{
    std::printf("%-44s %-22s %9s %9s %7s\n", "Activate", "commands", "wall ms", "floor ms", "ratio");
    for (const How how : {How::Program, How::InProcess})
    for (const bool alreadyOn : {true, false}) {
        std::vector<double> walls, floors;
        std::string commands;
        for (int i = 0; i < runs; ++i) {
            const Run run = runActivate(alreadyOn, how);
            if (run.exitStatus != 0) {
                std::fprintf(stderr, "tarvo_k7_ctl activate ended with %d (commands: %s)\n", run.exitStatus,
                             run.commands.c_str());
                return 1;
            }
            walls.push_back(run.wallMs);
            floors.push_back(run.floorMs);
            commands = run.commands;
        }
        const double wall = bench::median(walls), floor = bench::median(floors);
        const std::string what = std::string(how == How::Program ? "tarvo_k7_ctl activate, " : "core::activate, ")
                                 + (alreadyOn ? "supply on" : "switch on phase 2");
        std::printf("%-44s %-22s %9.0f %9.0f %7.3f\n", what.c_str(), commands.c_str(), wall, floor, wall / floor);
    }
    std::vector<double> lists;
    for (int i = 0; i < runs; ++i)
        lists.push_back(listMs());
    std::printf("%-44s %-22s %9.1f\n", "tarvo_k7_ctl list (start-up, listing, exit)", "", bench::median(lists));
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::string what = argc > 1 ? argv[1] : "";
    const int runs = argc > 2 ? std::atoi(argv[2]) : 0;
    if (what == "activate")
        return benchActivate(runs > 0 ? runs : 5);
    std::fprintf(stderr, "usage: bench_ctl activate [runs]\n");
    return 2;
}
