// bench_wine_window [runs]: Activate in the 64-bit Windows window (tarvo_k7_power.exe) under
// Wine, clicked through X, against the simulated cable at real 300-baud pace on COM1, which
// the window lists through SetupAPI. Runs under an X server (xvfb-run).
//
// The time is from the click to the arrival of the run's last command at the cable, against
// the floor of the same stretch: the protocol's floor less the last reply's time on the wire,
// which follows the last command for any implementation alike.
#include "WineCable.h"
#include "WineWindow.h"
#include "ActivateCable.h"
#include "ReceivedCommands.h"
#include "WireFloor.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

struct ActivateRun {
    double clickToLastCommandMs = -1;
    double floorMs = 0;
    std::string commands;
};

ActivateRun runActivate(WineCable& wine, bool supplyAlreadyOn)
{
    const sim::CableOnPort& port = wine.plug(bench::activateCable(supplyAlreadyOn), sim::CableTiming::baud300());
    ActivateRun result;
    {
        WineWindow window(wine);
        QString why;
        if (!window.start(why)) {
            std::fprintf(stderr, "bench_wine_window: %s\n", qPrintable(why));
            return result;
        }
        window.readUntil([](const WindowReading& r) { return r.byText("&Activate").enabled; }, 30'000);
        const std::size_t expected = supplyAlreadyOn ? 4 : 7;
        window.click("&Activate");
        for (int waited = 0; port.received().size() < expected && waited < 30'000; waited += 20)
            QThread::msleep(20);
        QThread::msleep(400);  // nothing more comes
        const auto received = port.received();
        const bench::ReceivedCommands commands = bench::commandsOf(received);
        result.commands = commands.line;
        if (std::getenv("BENCH_TRACE"))
            std::fprintf(stderr, "run: commands at%s (ms after the click)\n",
                         bench::arrivalTimes(received, window.lastClickAt()).c_str());
        if (!received.empty()) {
            result.clickToLastCommandMs = bench::msBetween(window.lastClickAt(), received.back().time);
            const std::string& last = received.back().text;
            const double lastReplyOnWireMs = bench::protocolFloorMs({last}) - double(last.size()) * 10 * 1000 / 300;
            result.floorMs = bench::protocolFloorMs(commands.texts) - lastReplyOnWireMs;
        }
    }
    wine.unplug();
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QString why;
    const std::unique_ptr<WineCable> wine = WineWindow::cableOnDisplay(why);
    if (!wine) {
        std::fprintf(stderr, "bench_wine_window: %s\n", qPrintable(why));
        return 1;
    }
    std::printf("%-36s %-30s %12s %9s %7s\n", "Activate in the window (Wine)", "commands", "click→last", "floor ms",
                "ratio");
    for (const bool alreadyOn : {true, false}) {
        std::vector<double> times, floors;
        std::string commands;
        runActivate(*wine, alreadyOn);  // warm-up
        for (int i = 0; i < runs; ++i) {
            const ActivateRun run = runActivate(*wine, alreadyOn);
            if (run.clickToLastCommandMs < 0) {
                std::fprintf(stderr, "bench_wine_window: no command reached the cable\n");
                return 1;
            }
            times.push_back(run.clickToLastCommandMs);
            floors.push_back(run.floorMs);
            commands = run.commands;
        }
        const double time = bench::median(times), floor = bench::median(floors);
        std::printf("%-36s %-30s %12.0f %9.0f %7.3f\n",
                    alreadyOn ? "supply already on" : "switch on unpowered phase 2 relay", commands.c_str(), time,
                    floor, time / floor);
    }
    return 0;
}
