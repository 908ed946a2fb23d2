#pragma once

// A SimulatedCable plugged into one port of a UsbTestbed: a thread reads what
// the program under test writes to /dev/<name>, lets the cable answer and
// writes the answers back, and the port's modem lines show the cable's DSR
// and CTS. Works for a program in this process and for a child started with
// the preload alike (the child only needs UMOCKDEV_DIR, which UsbTestbed has
// put into the environment it inherits).
//
// Destroy it before its testbed.

#include "SimulatedCable.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sim {

class ModemLines;
class PtyPort;
class UsbTestbed;

struct CableTiming {
    // Real 300-baud pace: each byte takes `byteTime` on the wire, both ways.
    // Off, bytes pass at once (tests).
    bool realTime = false;
    std::chrono::milliseconds byteTime{33};

    static CableTiming instant() { return {}; }
    static CableTiming baud300() { return {true, std::chrono::milliseconds(33)}; }
};

class CableOnPort {
public:
    // Plugs a new cable (relay: none, supply off) into `ttyName`, which must
    // be a port of `testbed`.
    CableOnPort(UsbTestbed& testbed, std::string ttyName, CableTiming timing = CableTiming::instant());
    // Plugs the given cable in instead.
    CableOnPort(UsbTestbed& testbed, std::string ttyName, std::shared_ptr<SimulatedCable> cable,
                CableTiming timing = CableTiming::instant());
    // Plugs the given cable into a plain pty (a program under Wine). Destroy it before
    // the port.
    CableOnPort(PtyPort& port, std::shared_ptr<SimulatedCable> cable,
                CableTiming timing = CableTiming::instant());
    // Stops the thread; the port stays (without cable: DSR and CTS off).
    ~CableOnPort();
    CableOnPort(const CableOnPort&) = delete;
    CableOnPort& operator=(const CableOnPort&) = delete;

    SimulatedCable& cable() { return *m_cable; }
    const std::string& ttyName() const { return m_ttyName; }

    std::vector<ReceivedCommand> received() const;
    std::vector<std::string> commands() const;
    // Blocks until `count` commands have arrived in all, or `timeout` passed.
    bool waitForCommands(std::size_t count, std::chrono::milliseconds timeout) const;

    // DTR and RTS as the program under test set them.
    bool dtr() const;
    bool rts() const;
    // DSR: nullopt follows the relay model; true/false forces it.
    void setDsr(std::optional<bool> on);
    void setCts(bool on);

    // Called on the cable's thread as each answer has gone out on the line (also one that
    // puts no bytes there), with the moment it went.
    using AnswerListener = std::function<void(const Reply& reply, std::chrono::steady_clock::time_point sent)>;
    void setAnswerListener(AnswerListener listener);

    // Pulls the cable out: the port disappears from the testbed and whoever
    // has it open is hung up. Also what an UnplugMidReply fault does.
    void unplug();
    bool pluggedIn() const { return !m_unplugged; }

private:
    CableOnPort(std::string ttyName, std::shared_ptr<ModemLines> lines, int masterFd,
                std::function<void()> removePort, std::shared_ptr<SimulatedCable> cable,
                CableTiming timing);
    void run();
    void answer(const Reply& reply);
    void drainWakeUps();
    // Sleeps until woken (stop, unplug, an open of the port) or `timeout` (-1: no limit).
    void waitForWake(std::chrono::milliseconds timeout);
    // Sleeps for the whole duration, returning early (false) only when the runner is asked
    // to stop.
    bool pause(std::chrono::milliseconds duration);
    bool slaveOpen() const;
    // Puts bytes on the line without blocking in write(): a program that reads nothing
    // must not keep the runner from stopping. False when the runner is asked to stop.
    bool putOnLine(const char* bytes, std::size_t length);

    const std::string m_ttyName;
    const std::function<void()> m_removePort;
    const std::shared_ptr<SimulatedCable> m_cable;
    const CableTiming m_timing;
    std::shared_ptr<ModemLines> m_lines;
    int m_masterFd = -1;
    int m_wakeFd = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_unplugged{false};
    std::mutex m_listenerMutex;
    AnswerListener m_answerListener;
    mutable std::mutex m_progressMutex;
    mutable std::condition_variable m_progress;
    std::thread m_thread;
};

}  // namespace sim
