// bench_wine_ctl [runs]: the 64-bit tarvo_k7_ctl.exe under Wine doing "activate" against
// the simulated cable at real 300-baud pace on COM1, wall time against the protocol's floor.
// Each row: one run to warm up, then `runs` timed runs (default 5); the wall time is the
// whole wine64 process, from its start to its exit, in a prefix whose services are up.
// "start" is how long Wine and the program take until the first command has arrived (the
// cable records a command once its last byte is in, 67 ms after it left at 300 baud); the
// last ratio leaves that start out.
#include "WineCable.h"
#include "ActivateCable.h"
#include "ReceivedCommands.h"
#include "WireFloor.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

struct ActivateRun {
    double wallMs = 0;
    double floorMs = 0;
    double toFirstCommandMs = 0;
    std::string commands;
    int exitCode = -1;
    std::string output;
};

ActivateRun runActivate(WineCable& wine, bool supplyAlreadyOn)
{
    const sim::CableOnPort& port = wine.plug(bench::activateCable(supplyAlreadyOn), sim::CableTiming::baud300());
    const WineRig::Run run = wine.run("tarvo_k7_ctl.exe", {"--port", "COM1", "activate"});

    ActivateRun result;
    result.wallMs = double(run.wallMs);
    result.exitCode = run.finished ? run.exitCode : -1;
    result.output = (run.out + run.err).toStdString();
    const auto received = port.received();
    const bench::ReceivedCommands commands = bench::commandsOf(received);
    result.commands = commands.line;
    result.floorMs = bench::protocolFloorMs(commands.texts);
    if (std::getenv("BENCH_TRACE"))
        std::fprintf(stderr, "run: exit %d, wall %.0f ms; commands at%s\n", result.exitCode, result.wallMs,
                     bench::arrivalTimes(received, run.startedAt).c_str());
    if (!received.empty())
        result.toFirstCommandMs = bench::msBetween(run.startedAt, received.front().time);
    wine.unplug();
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::unique_ptr<WineCable> wine;
    try {
        wine = std::make_unique<WineCable>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_wine_ctl: %s\n", e.what());
        return 1;
    }
    std::printf("%-34s %-30s %9s %9s %7s %9s %15s\n", "tarvo_k7_ctl.exe activate (Wine)", "commands",
                "wall ms", "floor ms", "ratio", "start ms", "ratio w/o start");
    for (const bool alreadyOn : {true, false}) {
        std::vector<double> walls, floors, firsts, withoutStart;
        std::string commands;
        runActivate(*wine, alreadyOn);  // warm-up
        for (int i = 0; i < runs; ++i) {
            const ActivateRun run = runActivate(*wine, alreadyOn);
            if (run.exitCode != 0) {
                std::fprintf(stderr, "bench_wine_ctl: activate ended with %d, commands %s\n%s", run.exitCode,
                             run.commands.c_str(), run.output.c_str());
                return 1;
            }
            walls.push_back(run.wallMs);
            floors.push_back(run.floorMs);
            firsts.push_back(run.toFirstCommandMs);
            // The first command's own time on the wire ("mI": 2 bytes of 10 bits) is the floor's.
            const double firstCommandOnWireMs = 2 * 10 * 1000.0 / 300;
            withoutStart.push_back((run.wallMs - run.toFirstCommandMs + firstCommandOnWireMs) / run.floorMs);
            commands = run.commands;
        }
        const double wall = bench::median(walls), floor = bench::median(floors);
        std::printf("%-34s %-30s %9.0f %9.0f %7.3f %9.0f %15.3f\n",
                    alreadyOn ? "supply already on" : "switch on unpowered phase 2 relay", commands.c_str(), wall,
                    floor, wall / floor, bench::median(firsts), bench::median(withoutStart));
    }
    return 0;
}
