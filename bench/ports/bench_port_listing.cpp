// Time of one USB serial port listing, as the window's refresh runs it once a second,
// with 0, 1, 8 and 32 USB ports beside 32 built-in ttyS ports on a umockdev testbed.
// Run: umockdev-wrapper bench_port_listing [runs]
#include "UsbSerialPorts.h"
#include "UsbTestbed.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr int kBuiltInPorts = 32;

struct Figures {
    double medianMicros;     // wall clock
    double p90Micros;        // wall clock
    double medianCpuMicros;  // this thread's CPU time, kernel time included: steadier
                             // than the wall clock on a busy machine
    std::size_t entries;
};

double cpuMicros()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

double median(std::vector<double>& values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

Figures measure(int usbPorts, int runs)
{
    sim::UsbTestbed testbed;
    for (int i = 0; i < kBuiltInPorts; ++i)
        testbed.addPnpSerialPort("ttyS" + std::to_string(i));
    for (int i = 0; i < usbPorts; ++i)
        testbed.addUsbSerialAdapter("ttyUSB" + std::to_string(i), "TARVO K7");

    std::vector<ports::PortEntry> list;
    for (int i = 0; i < 20; ++i)  // warm the caches
        list = ports::listUsbSerialPorts();

    std::vector<double> micros;
    std::vector<double> cpu;
    micros.reserve(static_cast<std::size_t>(runs));
    cpu.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        const double cpuStart = cpuMicros();
        const auto start = std::chrono::steady_clock::now();
        std::vector<ports::PortEntry> fresh = ports::listUsbSerialPorts();
        const auto end = std::chrono::steady_clock::now();
        cpu.push_back(cpuMicros() - cpuStart);
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        list.swap(fresh);
    }
    std::sort(micros.begin(), micros.end());
    return {micros[micros.size() / 2], micros[micros.size() * 9 / 10], median(cpu), list.size()};
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    try {
        std::printf("USB serial port listing, %d runs each, %d ttyS ports beside\n", runs,
                    kBuiltInPorts);
        std::printf("%9s  %7s  %11s  %11s  %15s\n", "USB ports", "entries", "median µs",
                    "p90 µs", "median CPU µs");
        for (const int usbPorts : {0, 1, 8, 32}) {
            const Figures figures = measure(usbPorts, runs);
            std::printf("%9d  %7zu  %11.1f  %11.1f  %15.1f\n", usbPorts, figures.entries,
                        figures.medianMicros, figures.p90Micros, figures.medianCpuMicros);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_port_listing: %s\n", error.what());
        return 1;
    }
    return 0;
}
