// What opening the port costs and what the cable sees of it: the look for other holders of
// the device (one pass over /proc), Open and Close of the serial component, and how long
// DTR and RTS stay raised at open (Linux raises them inside open(); the component drops
// them), on a umockdev port with the simulated cable.
// Run: umockdev-wrapper bench_port_open [runs]
//      bench_port_open scan [runs]   the look for other holders alone, without the preload
//                                    (which adds calls of its own to every file call)
//      umockdev-wrapper bench_port_open quiet [seconds]
//                                    what an open port costs while nothing flows: the
//                                    component's watcher and the testbed serving its requests
#include "CableOnPort.h"
#include "SerialPort.h"
#include "DeviceHolders.h"
#include "UsbTestbed.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <exception>
#include <functional>
#include <string>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double micros(Clock::duration duration)
{
    return std::chrono::duration<double, std::micro>(duration).count();
}

// Processes whose descriptors this user may list, and their descriptors: what one look
// for other holders goes through.
void countVisible(int& processes, int& descriptors)
{
    processes = descriptors = 0;
    DIR* proc = opendir("/proc");
    if (!proc)
        return;
    while (const dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        DIR* fds = opendir(("/proc/" + std::string(entry->d_name) + "/fd").c_str());
        if (!fds)
            continue;
        ++processes;
        while (const dirent* fd = readdir(fds))
            descriptors += fd->d_name[0] != '.';
        closedir(fds);
    }
    closedir(proc);
}

void printRow(const char* what, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("%-34s  %10.0f  %10.0f  %10.0f\n", what, values[values.size() / 2],
                values[values.size() * 9 / 10], values.back());
}

void printHeader(const char* what, int runs)
{
    int processes = 0, descriptors = 0;
    countVisible(processes, descriptors);
    std::printf("%s, %d runs; the look for other holders sees %d processes, %d descriptors\n", what, runs,
                processes, descriptors);
    std::printf("%-34s  %10s  %10s  %10s\n", "", "median µs", "p90 µs", "max µs");
}

constexpr int kWarmUp = 20;

// This thread's CPU time, kernel time included: steadier than the wall clock on a busy
// machine.
double cpuMicros()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

struct LookTime {
    double wall;
    double cpu;
};

// One whole look for a device that nobody holds.
LookTime timeOneLook()
{
    struct stat nobodys {};
    nobodys.st_mode = S_IFCHR;
    nobodys.st_rdev = makedev(0, 0);
    const double cpuStart = cpuMicros();
    const auto start = Clock::now();
    serial::deviceHeldOpen(nobodys);
    return {micros(Clock::now() - start), cpuMicros() - cpuStart};
}

void lookOnly(int runs)
{
    std::vector<double> look, cpu;
    for (int i = 0; i < runs + kWarmUp; ++i) {
        const LookTime took = timeOneLook();
        if (i < kWarmUp)
            continue;
        look.push_back(took.wall);
        cpu.push_back(took.cpu);
    }
    printHeader("Look for other holders", runs);
    printRow("look for other holders", look);
    printRow("look for other holders, CPU", cpu);
}

void openAndClose(int runs)
{
    sim::UsbTestbed testbed;
    testbed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    sim::CableOnPort cable(testbed, "ttyUSB0");
    serial::SerialPort comm(nullptr);
    comm.setDeviceName("/dev/ttyUSB0");

    std::vector<double> look, lookCpu, open, close, raised;
    for (int i = 0; i < runs + kWarmUp; ++i) {
        const LookTime lookTook = timeOneLook();
        cable.cable().clearRecord();
        const auto openStart = Clock::now();
        comm.open();
        const auto openEnd = Clock::now();
        comm.close();
        const auto closeEnd = Clock::now();

        const std::vector<sim::LineChange> changes = cable.cable().lineChanges();
        if (changes.size() != 2 || !changes[0].dtrOn || changes[1].dtrOn || changes[1].rtsOn)
            throw std::runtime_error("the cable did not see one raise and one drop at open");
        if (i < kWarmUp)
            continue;
        look.push_back(lookTook.wall);
        lookCpu.push_back(lookTook.cpu);
        open.push_back(micros(openEnd - openStart));
        close.push_back(micros(closeEnd - openEnd));
        raised.push_back(micros(changes[1].time - changes[0].time));
    }
    printHeader("Port open on the umockdev testbed", runs);
    printRow("look for other holders", look);
    printRow("look for other holders, CPU", lookCpu);
    printRow("Open", open);
    printRow("Close", close);
    printRow("DTR and RTS raised at open", raised);
}

// CPU time of the whole process, every thread (umockdev's testbed too) included.
double processCpuMicros()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// An operation holds the port open for one to two seconds, most of it waiting for replies:
// what the watcher spends while nothing flows, by the second, with the port closed as the
// baseline of the testbed's own threads.
void quietPort(int seconds)
{
    sim::UsbTestbed testbed;
    testbed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    sim::CableOnPort cable(testbed, "ttyUSB0");
    serial::SerialPort comm([](std::function<void()> call) { call(); });
    comm.setDeviceName("/dev/ttyUSB0");
    auto cpuOver = [seconds] {
        const double start = processCpuMicros();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        return (processCpuMicros() - start) / seconds;
    };
    const double closed = cpuOver();
    comm.open();
    const double open = cpuOver();
    comm.close();
    std::printf("Quiet port, %d s each; process CPU, all threads\n", seconds);
    std::printf("%-34s  %10.0f µs/s\n", "port closed", closed);
    std::printf("%-34s  %10.0f µs/s\n", "port open, nothing flows", open);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool lookAlone = argc > 1 && std::string(argv[1]) == "scan";
    if (argc > 1 && std::string(argv[1]) == "quiet") {
        quietPort(argc > 2 ? std::max(1, std::atoi(argv[2])) : 5);
        return 0;
    }
    const int runArg = lookAlone ? 2 : 1;
    const int runs = argc > runArg ? std::max(1, std::atoi(argv[runArg])) : 500;
    try {
        if (lookAlone)
            lookOnly(runs);
        else
            openAndClose(runs);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_port_open: %s\n", e.what());
        return 1;
    }
}
