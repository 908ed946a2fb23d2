// The core's operations on a simulated TARVO K7 cable on a simulated USB serial port,
// with no window: the real serial component and termios on umockdev, waits that block
// in the component's calls, and a progress that records what it is told.
#pragma once

#include "CableOnPort.h"
#include "CableRecord.h"
#include "CommandChannel.h"
#include "GuidanceTexts.h"
#include "PortWaiting.h"
#include "UsbTestbed.h"

#include <QStringList>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

struct RecordingProgress : core::Progress {
    QStringList guidanceTexts;
    QStringList openFailures;
    QStringList identities;
    QList<bool> links;
    int sendFailures = 0;
    int beeps = 0;

    void guidance(const std::string& text) override { guidanceTexts << QString::fromLatin1(text); }
    void openFailed(const std::string& message, bool) override { openFailures << QString::fromLatin1(message); }
    void sendFailed() override { ++sendFailures; }
    void identified(const std::string& identity, const std::optional<std::string>& version) override
    {
        identities << QString::fromLatin1(identity + " " + core::versionText(version));
    }
    void linkFound(bool dsrOn) override { links << dsrOn; }
    void beep() override { ++beeps; }
};

// Blocks in the component's calls, and notes every wait for input: its budget, the
// count it waited for and how long it took.
class TimedWaiting : public core::Waiting {
public:
    struct Wait {
        int budgetMs;
        int count;
        double tookMs;
    };
    explicit TimedWaiting(core::PortWaiting& waiting) : m_waiting(waiting) {}

    void forInput(int timeMs, int count) override
    {
        const auto start = std::chrono::steady_clock::now();
        m_waiting.forInput(timeMs, count);
        waits.push_back({timeMs, count,
                         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()});
    }
    bool forTxEmpty(int timeMs) override { return m_waiting.forTxEmpty(timeMs); }

    std::vector<Wait> waits;

private:
    core::PortWaiting& m_waiting;
};

class CoreRig {
public:
    explicit CoreRig(sim::CableTiming timing = sim::CableTiming::instant())
    {
        testbed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
        port = std::make_unique<sim::CableOnPort>(testbed, "ttyUSB0", timing);
    }
    ~CoreRig()
    {
        comm.close();
        port.reset();
    }

    sim::SimulatedCable& cable() { return port->cable(); }

    QStringList commands() const { return cablerecord::commands(*port); }
    bool dtrOffForEveryCommand() const { return cablerecord::dtrOffForEveryCommand(*port); }
    // Milliseconds between the cable's receiving command `index` and the one before it.
    double gapBefore(std::size_t index) const
    {
        const std::vector<sim::ReceivedCommand> received = port->received();
        return std::chrono::duration<double, std::milli>(received.at(index).time - received.at(index - 1).time).count();
    }

    sim::UsbTestbed testbed;
    std::unique_ptr<sim::CableOnPort> port;
    RecordingProgress progress;
    serial::SerialPort comm;
    core::PortWaiting waiting{comm};
    TimedWaiting timedWaiting{waiting};
    core::CommandChannel channel{comm, timedWaiting, progress};
};
