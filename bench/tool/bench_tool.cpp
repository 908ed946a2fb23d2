// Benchmarks of the whole tool against the simulated cable at real 300-baud pace:
//   bench_tool activate [runs]   Activate wall time against the protocol's floor, and the
//                                longest stall of the user-interface thread during a run
//   bench_tool startup [runs]    start-up to first paint and peak resident memory (offscreen)
//   bench_tool idle [seconds]    CPU used while idle with 8 ports listed and the refresh running
// Runs under umockdev-wrapper; prints one table row per measurement. BENCH_TRACE=1 also
// lists every stall of the activate runs longer than 4 ms, to see where they fall, and when
// each command of a run reached the cable.
#include "CableOnPort.h"
#include "ReceivedCommands.h"
#include "UsbTestbed.h"
#include "WireFloor.h"
#include "toolkit/ApplicationServices.h"
#include "MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

using bench::median;
using bench::protocolFloorMs;

// Nobody at the screen: boxes and beeps go nowhere.
struct SilentPrompter : Prompter {
    void messageBox(const QString&, const QString&) override {}
    void errorBox(const QString&, const QString&) override {}
    void beep() override {}
};

// User plus kernel time of the whole process, all its threads included, so a difference of two
// readings also counts work done off the user-interface thread.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct ActivateRun {
    double wallMs = 0;
    double floorMs = 0;
    // Longest time between two runs of the 1 ms probe; a thread that never stalls still reads
    // about 1.
    double longestStallMs = 0;
    QString commands;
};

// Each run gets its own testbed, cable and window, so nothing carries over. The locals are
// destroyed in reverse order: the window first, then the port it talks to, then the testbed the
// port was built on.
ActivateRun runActivate(bool supplyAlreadyOn)
{
    sim::UsbTestbed testbed;
    testbed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    sim::CableOnPort port(testbed, "ttyUSB0", sim::CableTiming::baud300());
    if (supplyAlreadyOn) {
        port.cable().setRelay(sim::Relay::Phase2Unpowered);
        port.cable().receive("m9");
        // Drops the "m9" just fed in, so that only the window's own commands count. Left in the
        // record, it would raise the floor by 333 ms: 67 ms for its two bytes and the 266 ms
        // pause.
        port.cable().clearRecord();
    } else {
        port.cable().setRelay(sim::Relay::Phase2Unpowered);
    }

    ActivateRun run;
    {
        app::MainWindow form;
        form.show();
        // Handles what show() has queued before the probe starts, so that it doesn't pass for a
        // stall of the run.
        QCoreApplication::processEvents();

        // A probe that should run every millisecond: the longest gap is the longest stall.
        QElapsedTimer sinceProbe, clockAll;
        clockAll.start();
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const double gap = sinceProbe.nsecsElapsed() / 1e6;
            if (qEnvironmentVariableIsSet("BENCH_TRACE") && gap > 4)
                std::fprintf(stderr, "gap %.1f ms at %.0f ms, commands so far %zu\n", gap, clockAll.nsecsElapsed() / 1e6,
                             port.commands().size());
            run.longestStallMs = std::max(run.longestStallMs, gap);
            // Restarted after the trace line is printed, which keeps the printing out of the next
            // gap.
            sinceProbe.restart();
        });
        probe.start();
        // Runs from before the click: the probe can't fire while the click is being handled, so
        // that time shows up in the first gap.
        sinceProbe.start();

        QElapsedTimer clock;
        clock.start();
        const auto clickedAt = std::chrono::steady_clock::now();
        form.findChild<QPushButton*>(QStringLiteral("activateButton"))->click();
        // The run goes on on the session's worker; the window's loop takes its reports.
        while (form.model().state().busy)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        run.wallMs = clock.nsecsElapsed() / 1e6;
        probe.stop();
        if (qEnvironmentVariableIsSet("BENCH_TRACE"))
            std::fprintf(stderr, "run: commands at%s, taken at %.0f (ms after the click)\n",
                         bench::arrivalTimes(port.received(), clickedAt).c_str(), run.wallMs);
    }
    // Read once the window is gone. The floor follows from the commands that really arrived: "mI",
    // for example, is 2 bytes out and 8 back, 333 ms at 300 baud.
    const std::vector<std::string> commands = port.commands();
    run.floorMs = protocolFloorMs(commands);
    for (const std::string& command : commands)
        run.commands += QString::fromStdString(command) + ' ';
    return run;
}

// Needs at least one run, since the largest stall is read through an iterator into the list; main
// sees to that.
int benchActivate(int runs)
{
    std::printf("%-34s %-30s %9s %9s %7s %14s\n", "Activate", "commands", "wall ms", "floor ms", "ratio",
                "max stall ms");
    for (const bool alreadyOn : {true, false}) {
        std::vector<double> walls, floors, stalls;
        QString commands;
        for (int i = 0; i < runs; ++i) {
            const ActivateRun run = runActivate(alreadyOn);
            walls.push_back(run.wallMs);
            floors.push_back(run.floorMs);
            stalls.push_back(run.longestStallMs);
            // The row shows the commands of the last run only.
            commands = run.commands.trimmed();
        }
        // The ratio printed is that of the two medians, not the median of each run's ratio. The
        // stall is the worst of all runs.
        const double wall = median(walls), floor = median(floors);
        std::printf("%-34s %-30s %9.0f %9.0f %7.3f %14.1f\n",
                    alreadyOn ? "supply already on" : "switch on unpowered phase 2 relay", qPrintable(commands), wall,
                    floor, wall / floor, *std::max_element(stalls.begin(), stalls.end()));
    }
    return 0;
}

// The child of "startup": a fresh process that shows the window and reports its first paint.
int startupChild()
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    int argc = 1;
    char name[] = "bench_tool";
    // QApplication keeps referring to argc and argv, so both are declared before it and outlive
    // it.
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    applicationServices().setTitle(QStringLiteral("Tarvo_K7_Power"));
    app::MainWindow form;

    struct FirstPaint : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && !seen) {
                seen = true;
                // The filter sees the paint event before the window does. Quitting through a zero
                // timer lets the window finish painting first.
                QTimer::singleShot(0, [] { QCoreApplication::quit(); });
            }
            // False passes every event on to the window.
            return false;
        }
        bool seen = false;
    } firstPaint;
    // Installed before show(), or the first paint could be missed.
    form.installEventFilter(&firstPaint);
    form.show();
    QApplication::exec();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // benchStartup splits this line at its single space and expects exactly two fields. On Linux
    // ru_maxrss is in kilobytes.
    std::printf("%.1f %ld\n", sinceStart.nsecsElapsed() / 1e6, usage.ru_maxrss);
    return 0;
}

// Starts this same program again for each run, as a peak of memory can only be measured afresh in
// a new process.
int benchStartup(const QString& self, int runs)
{
    sim::UsbTestbed testbed(sim::UsbTestbed::Mode::ForChildProcesses);
    testbed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    std::vector<double> startMs, rssMb;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        QElapsedTimer clock;
        clock.start();
        child.start(self, {"startup-child"});
        child.waitForFinished(10000);
        const double processMs = clock.nsecsElapsed() / 1e6;
        const QStringList fields = QString::fromLatin1(child.readAllStandardOutput()).split(' ');
        // A child that failed or took longer than 10 s has printed nothing, which splits into one
        // empty field.
        if (fields.size() != 2)
            return 1;
        (void)processMs;
        startMs.push_back(fields[0].toDouble());
        // Kilobytes to megabytes: 51200 becomes 50.0.
        rssMb.push_back(fields[1].toDouble() / 1024.0);
    }
    std::printf("%-34s %9s %14s\n", "Start-up (offscreen)", "first paint ms", "peak RSS MB");
    std::printf("%-34s %9.1f %14.1f\n", "median of runs", median(startMs), median(rssMb));
    return 0;
}

int benchIdle(int seconds)
{
    sim::UsbTestbed testbed;
    for (int i = 0; i < 8; ++i)
        testbed.addUsbSerialAdapter("ttyUSB" + std::to_string(i), "USB serial adapter");
    for (int i = 0; i < 32; ++i)
        testbed.addPnpSerialPort("ttyS" + std::to_string(i));

    app::MainWindow form;
    form.show();
    // Keeps the work of showing the window out of the idle figure.
    QCoreApplication::processEvents();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(seconds * 1000, [] { QCoreApplication::quit(); });
    QApplication::exec();
    const double cpu = cpuSeconds() - cpuBefore;
    // Measured rather than taken from `seconds`, as the loop may end a little late. With 60 ms of
    // CPU in 60 s the table shows 0.100 % of a core.
    const double wall = clock.nsecsElapsed() / 1e9;
    std::printf("%-34s %9s %14s %9s\n", "Idle, 8 USB + 32 ttyS ports", "seconds", "CPU ms", "% core");
    std::printf("%-34s %9.1f %14.1f %9.3f\n", "refresh every 1000 ms", wall, cpu * 1000, 100.0 * cpu / wall);
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::string what = argc > 1 ? argv[1] : "";
    // Zero for a missing or unreadable number; zero and negative amounts select each benchmark's
    // default below.
    const int amount = argc > 2 ? std::atoi(argv[2]) : 0;
    // Must come before the QApplication below, because the child makes its own and a process may
    // have only one.
    if (what == "startup-child")
        return startupChild();

    // Replaces whatever the caller had set. The start-up children inherit it, which makes them
    // offscreen too.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    applicationServices().setTitle(QStringLiteral("Tarvo_K7_Power"));
    // Lives until main returns, so it outlasts every window the benchmarks make.
    SilentPrompter silent;
    applicationServices().setPrompter(&silent);

    if (what == "activate")
        return benchActivate(amount > 0 ? amount : 5);
    if (what == "startup")
        return benchStartup(QCoreApplication::applicationFilePath(), amount > 0 ? amount : 10);
    if (what == "idle")
        return benchIdle(amount > 0 ? amount : 60);
    std::fprintf(stderr, "usage: bench_tool activate [runs] | startup [runs] | idle [seconds]\n");
    return 2;
}
