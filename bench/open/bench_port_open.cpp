// What opening the port costs and what the cable sees of it: the look for other holders of
// the device (one pass over /proc), Open and Close of the serial component, and how long
// DTR and RTS stay raised at open (Linux raises them inside open(); the component drops
// them), on a umockdev port with the simulated cable.
// Run: umockdev-wrapper bench_port_open [runs]
//      bench_port_open scan [runs]   the look for other holders alone, without the preload
//                                    (which adds calls of its own to every file call)
//      umockdev-wrapper bench_port_open quiet [seconds]
//                                    what an open port costs while nothing flows: idle,
//                                    and blocked in a wait for a reply that never comes
//      umockdev-wrapper bench_port_open crowd [processes] [descriptors]
//                                    the look, Open, tarvo_k7_ctl's way to its first
//                                    command and its activate at 300 baud (a second
//                                    port, ttyUSB1), a window's supply click to its first
//                                    command, on the machine as it is and on one as busy as a
//                                    desktop with a browser: the benchmark starts that many
//                                    processes (default 1200), each holding that many
//                                    descriptors (default 47), and ends them at the end
#include "CableOnPort.h"
#include "ProcessCrowd.h"
#include "SerialPort.h"
#include "DeviceHolders.h"
#include "Session.h"
#include "View.h"
#include "UsbTestbed.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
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

void printMachine(const char* what, int runs)
{
    int processes = 0, descriptors = 0;
    countVisible(processes, descriptors);
    std::printf("%s, %d runs; the look for other holders sees %d processes, %d descriptors\n", what, runs,
                processes, descriptors);
}

void printHeader(const char* what, int runs)
{
    printMachine(what, runs);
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
    serial::SerialPort comm;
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
// what the port costs while nothing flows, by the second, open and idle and open with a
// wait for input blocked in it, with the port closed as the baseline of the testbed's own
// threads.
void quietPort(int seconds)
{
    sim::UsbTestbed testbed;
    testbed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    sim::CableOnPort cable(testbed, "ttyUSB0");
    serial::SerialPort comm;
    comm.setDeviceName("/dev/ttyUSB0");
    const auto span = std::chrono::seconds(seconds);
    auto cpuOver = [seconds](const std::function<void()>& pass) {
        const double start = processCpuMicros();
        pass();
        return (processCpuMicros() - start) / seconds;
    };
    const auto sleepThrough = [span] { std::this_thread::sleep_for(span); };
    const double closed = cpuOver(sleepThrough);
    comm.open();
    const double idle = cpuOver(sleepThrough);
    const double waiting = cpuOver([&comm, span] {
        if (comm.waitForInput(1, Clock::now() + span) != 0)
            throw std::runtime_error("bytes came, or the port could not tell");
    });
    comm.close();
    std::printf("Quiet port, %d s each; process CPU, all threads\n", seconds);
    std::printf("%-34s  %10.0f µs/s\n", "port closed", closed);
    std::printf("%-34s  %10.0f µs/s\n", "port open, idle", idle);
    std::printf("%-34s  %10.0f µs/s\n", "port open, a wait for input", waiting);
}

double millis(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

void printMsRow(const char* what, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("%-52s  %9.2f  %9.2f  %9.2f\n", what, values[values.size() / 2], values[values.size() * 9 / 10],
                values.back());
}

// What any pass over the processes' descriptors pays before it looks at a single one:
// opening each /proc/<pid>/fd, and with `listEntries` reading its entries too.
double passFloor(bool listEntries)
{
    const auto start = Clock::now();
    DIR* proc = opendir("/proc");
    if (!proc)
        return 0;
    while (const dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const int fdDir = openat(dirfd(proc), (std::string(entry->d_name) + "/fd").c_str(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fdDir < 0)
            continue;
        if (!listEntries) {
            close(fdDir);
            continue;
        }
        DIR* fds = fdopendir(fdDir);
        if (!fds) {
            close(fdDir);
            continue;
        }
        while (readdir(fds)) {
        }
        closedir(fds);
    }
    closedir(proc);
    return millis(Clock::now() - start);
}

// Runs `tarvo_k7_ctl COMMAND --port PORT` with its output thrown away; its exit status, or -1.
int runCtlQuietly(const char* command, const std::string& port)
{
    const pid_t child = fork();
    if (child == 0) {
        const int nowhere = open("/dev/null", O_WRONLY);
        dup2(nowhere, STDOUT_FILENO);
        dup2(nowhere, STDERR_FILENO);
        execl(TARVO_K7_CTL, TARVO_K7_CTL, command, "--port", port.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// From the start of `tarvo_k7_ctl status` to the first command the cable receives.
double ctlStartToFirstCommand(sim::CableOnPort& cable)
{
    cable.cable().clearRecord();
    const Clock::time_point start = Clock::now();
    // 1 is the answer for a relay without power of its own, the cable's state here.
    const int status = runCtlQuietly("status", "ttyUSB0");
    if (status < 0 || status > 1)
        throw std::runtime_error("tarvo_k7_ctl status failed");
    const std::vector<sim::ReceivedCommand> received = cable.received();
    if (received.empty())
        throw std::runtime_error("tarvo_k7_ctl status sent nothing");
    return millis(received.front().time - start);
}

// The wall time of `tarvo_k7_ctl activate --port <port>` on a cable paced at 300 baud that
// it switches on (an unpowered phase 2 relay), from its start to its end; the cable is
// switched off again for the next run.
double ctlActivateWall(sim::CableOnPort& pacedCable, const std::string& port)
{
    pacedCable.cable().receive("m0");
    pacedCable.cable().clearRecord();
    const Clock::time_point start = Clock::now();
    if (runCtlQuietly("activate", port) != 0)
        throw std::runtime_error("tarvo_k7_ctl activate did not power the relay");
    const double wall = millis(Clock::now() - start);
    std::vector<std::string> commands;
    for (const sim::ReceivedCommand& command : pacedCable.received())
        commands.push_back(command.text);
    if (std::find(commands.begin(), commands.end(), "m9") == commands.end())
        throw std::runtime_error("tarvo_k7_ctl activate did not switch the supply on");
    return wall;
}

// A window without a toolkit: it draws nothing, answers no box, and runs the calls posted
// to its thread (the worker's reports) in its loop, settle(), as a window's loop does.
class QuietWindow : public window::View {
public:
    void draw(const window::ShownWindow&) override {}
    void messageBox(const std::string& text) override { throw std::runtime_error("a box: " + text); }
    void errorBox(const std::string& text) override { throw std::runtime_error("an error box: " + text); }
    bool askRetry(const std::string&) override { return false; }
    void beep() override {}
    void postToWindowThread(std::function<void()> call) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back(std::move(call));
        }
        m_posted.notify_one();
    }
    void closeWindow() override {}

    // Runs the posted calls until the session's operations are over.
    void settle(const window::Session& session)
    {
        const Clock::time_point limit = Clock::now() + std::chrono::seconds(60);
        while (session.model().state().busy) {
            std::deque<std::function<void()>> calls;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                if (!m_posted.wait_until(lock, limit, [this] { return !m_calls.empty(); }))
                    throw std::runtime_error("the window's operation did not end");
                calls.swap(m_calls);
            }
            for (auto& call : calls)
                call();
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_calls;
};

// A window's session on the cable of ttyUSB0, Activate run once (the supply on) and the
// expert controls shown: ready for supply clicks.
struct ReadyWindow {
    QuietWindow view;
    window::Session session{view};
    explicit ReadyWindow(sim::CableOnPort& cable)
    {
        cable.cable().setRelay(sim::Relay::Phase2Unpowered);
        session.windowShown();
        session.portChosen(1);  // ttyUSB0, under the placeholder
        session.activateClicked();
        view.settle(session);
        if (!session.model().state().detected)
            throw std::runtime_error("Activate did not find the cable");
        session.expertRevealed();
    }
};

// From a supply click (8 V and 10.4 V in turn) to the cable's receipt of its command, as the
// window runs it. With `otherOpen`, another descriptor opens and closes the port's node
// before each click, so that the watch on it cannot vouch and the click makes the look.
double supplyClickToFirstCommand(ReadyWindow& window, sim::CableOnPort& cable, int click, bool otherOpen)
{
    if (otherOpen) {
        const int fd = open("/dev/ttyUSB0", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            throw std::runtime_error("cannot open /dev/ttyUSB0 beside the window");
        close(fd);
    }
    cable.cable().clearRecord();
    const int item = click % 2 == 0 ? 4 : 5;  // "8V", "10.4V"
    const Clock::time_point start = Clock::now();
    window.session.supplyChoiceClicked(item);
    window.view.settle(window.session);
    const std::vector<sim::ReceivedCommand> received = cable.received();
    if (received.empty() || window.session.model().shown().supplyChecked != item)
        throw std::runtime_error("the supply click did not reach the cable");
    return millis(received.front().time - start);
}

// The look before an open, the Open, tarvo_k7_ctl's way to its first command, its whole
// activate at 300 baud and the floor of any pass, with the machine as it is and then with a
// crowd of processes added.
void crowdedMachine(int processes, int descriptorsEach)
{
    constexpr int kRuns = 5;
    sim::UsbTestbed testbed;
    testbed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    sim::CableOnPort cable(testbed, "ttyUSB0");
    const std::string path = "/dev/ttyUSB0";
    struct stat node {};
    if (stat(path.c_str(), &node) != 0)
        throw std::runtime_error("no /dev/ttyUSB0 on the testbed");
    serial::SerialPort comm;
    comm.setDeviceName(path);
    testbed.addUsbSerialAdapter("ttyUSB1", "TARVO K7");
    sim::CableOnPort pacedCable(testbed, "ttyUSB1", sim::CableTiming::baud300());
    pacedCable.cable().setRelay(sim::Relay::Phase2Unpowered);

    for (const bool crowded : {false, true}) {
        std::unique_ptr<bench::ProcessCrowd> crowd;
        if (crowded)
            crowd = std::make_unique<bench::ProcessCrowd>(processes, descriptorsEach);
        printMachine(crowded ? "Crowded machine" : "The machine as it is", kRuns);
        std::printf("%-52s  %9s  %9s  %9s\n", "", "median ms", "p90 ms", "max ms");
        std::vector<double> looks, opens, ctl, activates, openFloor, listFloor, clicks, unvouchedClicks;
        for (int i = 0; i < kRuns; ++i) {
            const auto start = Clock::now();
            if (serial::deviceHeldOpen(node))
                throw std::runtime_error("the free port was found held");
            const auto looked = Clock::now();
            comm.open();
            const auto opened = Clock::now();
            comm.close();
            looks.push_back(millis(looked - start));
            opens.push_back(millis(opened - looked));
            openFloor.push_back(passFloor(false));
            listFloor.push_back(passFloor(true));
        }
        for (int i = 0; i < kRuns; ++i) {
            ctl.push_back(ctlStartToFirstCommand(cable));
            activates.push_back(ctlActivateWall(pacedCable, "ttyUSB1"));
        }
        {
            ReadyWindow window(cable);
            for (int i = 0; i < kRuns; ++i) {
                clicks.push_back(supplyClickToFirstCommand(window, cable, 2 * i, false));
                unvouchedClicks.push_back(supplyClickToFirstCommand(window, cable, 2 * i + 1, true));
            }
        }
        printMsRow("look before an open (a pass over /proc)", looks);
        printMsRow("Open (its own look included)", opens);
        printMsRow("tarvo_k7_ctl status, start to first command", ctl);
        printMsRow("tarvo_k7_ctl activate at 300 baud, wall time", activates);
        printMsRow("window supply click to its first command", clicks);
        printMsRow("the same, the node opened by another since", unvouchedClicks);
        printMsRow("floor of a pass: open each /proc/<pid>/fd", openFloor);
        printMsRow("floor of a pass: open and list each /proc/<pid>/fd", listFloor);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const bool lookAlone = argc > 1 && std::string(argv[1]) == "scan";
    if (argc > 1 && std::string(argv[1]) == "crowd") {
        try {
            crowdedMachine(argc > 2 ? std::max(1, std::atoi(argv[2])) : 1200,
                           argc > 3 ? std::max(0, std::atoi(argv[3])) : 47);
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_port_open: %s\n", e.what());
            return 1;
        }
    }
    if (argc > 1 && std::string(argv[1]) == "quiet") {
        try {
            quietPort(argc > 2 ? std::max(1, std::atoi(argv[2])) : 5);
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_port_open: %s\n", e.what());
            return 1;
        }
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
