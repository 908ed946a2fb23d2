#pragma once

// The simulated bench: a testbed with the TARVO K7 adapter beside a built-in
// serial port, and the simulated cable with its relay plugged into the
// adapter. Plugging, unplugging and the settings the user changes on the
// console all go through here; a cable plugged in again comes up as a real
// one would (supply at its stored default) with the same relay, firmware and
// faults.
//
// The main thread changes the bench; the window driver only asks activity().
// Each command is logged by a thread that wakes as soon as the cable has
// taken it, so the state logged with it is the state right after it.

#include "EventLog.h"
#include "Options.h"
#include "PortHolds.h"

#include "CableOnPort.h"
#include "TraceReplay.h"
#include "UsbTestbed.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace harness {

class Bench {
public:
    // Builds the testbed (UMOCKDEV_DIR is then set for children) and plugs
    // the cable into ttyUSB0.
    Bench(const Options& options, EventLog& log);
    ~Bench();
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    // Each returns what to tell the user.
    std::string plug();
    std::string unplug();
    std::string setRelay(sim::Relay relay);
    std::string setPrototype(bool on);
    // The cable's stored power-up default, as Store Default ("mE") would leave it.
    std::string setStoredDefault(sim::Supply setting);
    std::string addFault(const NamedFault& fault);
    std::string clearFaults();
    // Holds a port open as another program would (`name`: ttyUSB0 or /dev/ttyUSB0; empty:
    // the cable's port), or lets it go again.
    std::string hold(const std::string& name);
    std::string release(const std::string& name);
    std::string status() const;

    // Notes a cable that a fault pulled out, and forgets it.
    void checkPulledOut();

    struct Activity {
        std::size_t commands = 0;  // since the start, over every plug
        std::optional<std::chrono::steady_clock::time_point> last;
        std::optional<std::chrono::steady_clock::time_point> lastPlugged;  // the tool lists it a tick later
    };
    Activity activity() const;

private:
    class Recorder;
    // `poweredUp`: the supply at the stored default, as a cable that has just been plugged in.
    std::shared_ptr<sim::SimulatedCable> freshCable(bool poweredUp) const;
    std::string plugIn(bool poweredUp);
    void forgetCable();
    std::string nextPortName();
    // The bench port a console word names; throws std::runtime_error for none.
    std::string benchPort(const std::string& name) const;

    EventLog& m_log;
    const sim::CableTiming m_timing;
    sim::Relay m_relay;
    bool m_prototype;
    std::vector<NamedFault> m_faults;
    std::string m_defaultVersionReply;
    std::shared_ptr<sim::TraceReplay> m_replay;  // every plug answers on from where it is
    sim::Supply m_storedDefault = sim::Supply::Off;

    sim::UsbTestbed m_testbed{sim::UsbTestbed::Mode::ForChildProcesses};
    PortHolds m_holds;                          // before the testbed goes
    std::unique_ptr<sim::CableOnPort> m_cable;  // before the testbed goes
    std::unique_ptr<Recorder> m_recorder;       // before the cable goes
    int m_nextPortNumber = 0;

    mutable std::mutex m_activityMutex;
    Activity m_activity;
};

}  // namespace harness
