// Time of one port list refresh tick of the shown window (offscreen) when no port came or
// went: the USB serial port listing, the sort and the comparison with the shown lines. 0, 1,
// 8 and 32 USB ports beside 32 built-in ttyS ports on a umockdev testbed. The listing alone
// is timed on the same testbed, in turn with the ticks, so that the difference is what the
// tick adds to it.
// Run: umockdev-wrapper bench_refresh_tick [ticks]
#include "UsbSerialPorts.h"
#include "UsbTestbed.h"
#include "MainWindow.h"
#include "toolkit/ChoiceListBox.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kBuiltInPorts = 32;
constexpr int kWarmUpRuns = 20;

double cpuMicros()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

double wallMicros()
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Sorted in place; `share` of 0.5 is the median.
double quantile(std::vector<double>& values, double share)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(double(values.size()) * share))];
}

struct Row {
    int lines;
    double tickMedian;
    double tickP95;
    double tickCpuMedian;  // this thread's CPU time, kernel included: steadier on a busy machine
    double listingMedian;
};

Row measure(int usbPorts, int runs)
{
    sim::UsbTestbed testbed;  // before the window, and it outlives it
    for (int i = 0; i < kBuiltInPorts; ++i)
        testbed.addPnpSerialPort("ttyS" + std::to_string(i));
    for (int i = 0; i < usbPorts; ++i)
        testbed.addUsbSerialAdapter("ttyUSB" + std::to_string(i), "TARVO K7");

    auto form = std::make_unique<app::MainWindow>();
    form->show();  // the first refresh builds the list
    auto* timer = form->findChild<QTimer*>(QStringLiteral("portRefreshTimer"));
    const auto* portList = form->findChild<ChoiceListBox*>(QStringLiteral("portList"));
    if (!timer || !portList)
        throw std::runtime_error("the window has no port list or refresh timer");
    timer->stop();  // only the measured calls refresh from here on
    const QStringList shown = portList->lines();
    if (shown.size() != usbPorts + 1)
        throw std::runtime_error("the window lists " + std::to_string(shown.size() - 1) + " ports, not " +
                                 std::to_string(usbPorts));

    // Tick and listing alternate, so that the load of the moment weighs on both alike.
    std::vector<double> tick;
    std::vector<double> tickCpu;
    std::vector<double> listing;
    for (int i = -kWarmUpRuns; i < runs; ++i) {
        const double cpuStart = cpuMicros();
        const double tickStart = wallMicros();
        QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);  // one tick, as the timer runs it
        const double tickEnd = wallMicros();
        const double cpuEnd = cpuMicros();
        const std::vector<ports::PortEntry> entries = ports::listUsbSerialPorts();
        const double listingEnd = wallMicros();
        if (i >= 0) {
            tick.push_back(tickEnd - tickStart);
            tickCpu.push_back(cpuEnd - cpuStart);
            listing.push_back(listingEnd - tickEnd);
        }
    }
    if (portList->lines() != shown)
        throw std::runtime_error("a tick changed the list while no port came or went");
    form.reset();
    return {int(shown.size()), quantile(tick, 0.5), quantile(tick, 0.95), quantile(tickCpu, 0.5),
            quantile(listing, 0.5)};
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    try {
        std::printf("Refresh tick with no change, %d ticks each, %d ttyS ports beside\n", runs, kBuiltInPorts);
        std::printf("%9s  %5s  %14s  %11s  %18s  %17s  %17s\n", "USB ports", "lines", "tick median µs",
                    "tick p95 µs", "tick median CPU µs", "listing median µs", "tick - listing µs");
        for (const int usbPorts : {0, 1, 8, 32}) {
            const Row row = measure(usbPorts, runs);
            std::printf("%9d  %5d  %14.1f  %11.1f  %18.1f  %17.1f  %17.1f\n", usbPorts, row.lines, row.tickMedian,
                        row.tickP95, row.tickCpuMedian, row.listingMedian, row.tickMedian - row.listingMedian);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_refresh_tick: %s\n", error.what());
        return 1;
    }
    return 0;
}
