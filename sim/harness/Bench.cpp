#include "Bench.h"

#include "ModemLines.h"

#include <atomic>
#include <sstream>
#include <thread>

namespace harness {

namespace {

constexpr const char* kProduct = "TARVO K7";
constexpr const char* kBuiltInPort = "ttyS0";

std::string currentVersionReply()
{
    sim::SimulatedCable fresh;
    const auto replies = fresh.receive("mV");
    return replies.empty() ? std::string() : replies.front().bytes;
}

}  // namespace

Bench::Bench(const Options& options, EventLog& log)
    : m_log(log),
      // A replayed cable sends each reply whole at its traced delay, which holds the pace.
      m_timing(options.pacing && options.replay.empty() ? sim::CableTiming::baud300() : sim::CableTiming::instant()),
      m_relay(options.relay),
      m_prototype(options.prototype),
      m_faults(options.faults),
      m_defaultVersionReply(currentVersionReply()),
      m_storedDefault(options.storedDefault)
{
    if (!options.replay.empty()) {
        m_replay = sim::TraceReplay::fromFile(options.replay);
        m_log.note("replaying " + options.replay + " (" + std::to_string(m_replay->commandCount()) +
                   " commands traced)");
    }
    m_testbed.addPnpSerialPort(kBuiltInPort);
    m_log.note("built-in port " + std::string(kBuiltInPort) + " present (not USB)");
    // The bench starts from a cable switched off since it came up, whatever it stored.
    m_log.note(plugIn(false));
}

// Logs the commands of the cable plugged in now, on a thread that the
// cable's runner wakes after each command it has taken.
class Bench::Recorder {
public:
    explicit Recorder(Bench& bench) : m_bench(bench), m_cable(*bench.m_cable), m_thread([this] { run(); }) {}
    ~Recorder()
    {
        m_stop = true;
        m_thread.join();
        record();
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

private:
    void run()
    {
        while (!m_stop) {
            m_cable.waitForCommands(m_logged + 1, kStopCheck);
            record();
        }
    }

    void record()
    {
        const std::vector<sim::ReceivedCommand> received = m_cable.received();
        if (received.size() <= m_logged)
            return;
        sim::SimulatedCable& cable = m_cable.cable();
        const CableState after{cable.supply(), cable.measuredVoltage(), cable.dsr()};
        const bool replaying = cable.replaying();
        for (std::size_t i = m_logged; i < received.size(); ++i)
            replaying ? m_bench.m_log.replayedCommand(received[i]) : m_bench.m_log.command(received[i], after);
        std::lock_guard lock(m_bench.m_activityMutex);
        m_bench.m_activity.commands += received.size() - m_logged;
        m_bench.m_activity.last = received.back().time;
        m_logged = received.size();
    }

    static constexpr std::chrono::milliseconds kStopCheck{50};
    Bench& m_bench;
    sim::CableOnPort& m_cable;
    std::size_t m_logged = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

Bench::~Bench()
{
    if (m_cable)
        forgetCable();
}

std::string Bench::nextPortName()
{
    return "ttyUSB" + std::to_string(m_nextPortNumber++);
}

std::shared_ptr<sim::SimulatedCable> Bench::freshCable(bool poweredUp) const
{
    auto cable = std::make_shared<sim::SimulatedCable>();
    // A cable comes up with the supply it stored as its default.
    if (poweredUp && m_storedDefault != sim::Supply::Off) {
        cable->receive(std::string("m") + static_cast<char>(m_storedDefault));
        cable->clearRecord();
    }
    cable->setStoredDefault(m_storedDefault);
    cable->setRelay(m_relay);
    if (m_prototype)
        cable->setVersionReply(std::nullopt);
    for (const NamedFault& fault : m_faults)
        cable->injectFault(fault.letter, fault.fault, fault.oneShot() ? 1 : -1);
    if (m_replay)
        cable->replayFrom(m_replay, [&log = m_log](const std::string& command, const std::string& why) {
            log.replayMiss(command, why);
        });
    return cable;
}

std::string Bench::plug()
{
    return plugIn(true);
}

std::string Bench::plugIn(bool poweredUp)
{
    if (m_cable)
        return "the cable is already plugged in on /dev/" + m_cable->ttyName();
    // umockdev cannot bring a /dev name back, so each plug gets a new one.
    const std::string name = nextPortName();
    m_testbed.addUsbSerialAdapter(name, kProduct);
    m_cable = std::make_unique<sim::CableOnPort>(m_testbed, name, freshCable(poweredUp), m_timing);
    if (m_replay)
        m_cable->setAnswerListener([&log = m_log](const sim::Reply& reply, std::chrono::steady_clock::time_point sent) {
            log.replayedAnswer(reply, sent);
        });
    m_recorder = std::make_unique<Recorder>(*this);
    {
        std::lock_guard lock(m_activityMutex);
        m_activity.lastPlugged = std::chrono::steady_clock::now();
    }
    std::erase_if(m_faults, [](const NamedFault& fault) { return fault.oneShot(); });
    const std::string storedDefault =
        m_storedDefault == sim::Supply::Off ? "" : ", stored default " + EventLog::supplyText(m_storedDefault);
    if (m_replay)
        return "cable \"" + std::string(kProduct) + "\" plugged in on /dev/" + name +
               " (answering as the traced cable did)";
    return "cable \"" + std::string(kProduct) + "\" plugged in on /dev/" + name + " (relay " +
           relayName(m_relay) + storedDefault + ", supply " + EventLog::supplyText(m_cable->cable().supply()) +
           (m_timing.realTime ? ", 300 baud" : ", no pacing") + ")";
}

std::string Bench::unplug()
{
    if (!m_cable)
        return "no cable is plugged in";
    checkPulledOut();
    if (!m_cable)
        return "no cable is plugged in";
    const std::string name = m_cable->ttyName();
    m_cable->unplug();
    forgetCable();
    return "cable pulled out of /dev/" + name;
}

std::string Bench::setRelay(sim::Relay relay)
{
    m_relay = relay;
    if (m_cable)
        m_cable->cable().setRelay(relay);
    return "relay: " + relayName(relay);
}

std::string Bench::setPrototype(bool on)
{
    m_prototype = on;
    if (m_cable) {
        if (on)
            m_cable->cable().setVersionReply(std::nullopt);
        else
            m_cable->cable().setVersionReply(m_defaultVersionReply);
    }
    return on ? "firmware: prototype (no reply to mV)" : "firmware: released version";
}

std::string Bench::setStoredDefault(sim::Supply setting)
{
    m_storedDefault = setting;
    if (m_cable)
        m_cable->cable().setStoredDefault(setting);
    return "stored default: " + EventLog::supplyText(setting) + " (the reset mR brings it back)";
}

std::string Bench::addFault(const NamedFault& fault)
{
    if (!fault.oneShot())
        m_faults.push_back(fault);
    if (m_cable)
        m_cable->cable().injectFault(fault.letter, fault.fault, fault.oneShot() ? 1 : -1);
    return "fault " + fault.text + (m_cable ? "" : " (from the next plug on)");
}

std::string Bench::clearFaults()
{
    m_faults.clear();
    if (m_cable)
        m_cable->cable().clearFaults();
    return "no faults";
}

std::string Bench::benchPort(const std::string& name) const
{
    if (name.empty()) {
        if (!m_cable)
            throw std::runtime_error("no cable is plugged in: name the port (ttyS0)");
        return m_cable->ttyName();
    }
    const std::string tty = name.starts_with("/dev/") ? name.substr(5) : name;
    for (const std::string& port : m_testbed.ports())
        if (port == tty)
            return tty;
    std::string present;
    for (const std::string& port : m_testbed.ports())
        present += " " + port;
    throw std::runtime_error("no port " + name + " on the bench; present:" + present);
}

std::string Bench::hold(const std::string& name)
{
    const std::string tty = benchPort(name);
    m_holds.hold(tty, m_testbed.masterFd(tty));
    return "/dev/" + tty + " held open by another program (the harness), as the relay's serial software "
           "holds it; release " + tty + " lets it go";
}

std::string Bench::release(const std::string& name)
{
    const std::string tty = benchPort(name);
    return m_holds.release(tty) ? "/dev/" + tty + " released" : "/dev/" + tty + " was not held";
}

std::string Bench::status() const
{
    std::ostringstream text;
    if (m_cable && m_cable->pluggedIn()) {
        sim::SimulatedCable& cable = m_cable->cable();
        const auto lines = m_testbed.modemLines(m_cable->ttyName());
        text << "cable on /dev/" << m_cable->ttyName() << ", port "
             << (lines && lines->openCount() > 0 ? "open" : "closed")
             << (m_holds.held(m_cable->ttyName()) ? ", held (release frees it)" : "") << ", DTR " << (m_cable->dtr() ? "on" : "off") << "\n"
             << "supply " << EventLog::supplyText(cable.supply()) << ", stored default "
             << EventLog::supplyText(cable.storedDefault()) << ", pin 9 "
             << EventLog::voltsText(cable.measuredVoltage()) << ", DSR " << (cable.dsr() ? "on" : "off")
             << "\n";
    } else {
        text << "no cable plugged in (plug brings it back)\n";
    }
    text << "relay " << relayName(m_relay) << ", firmware " << (m_prototype ? "prototype" : "released")
         << ", " << (m_timing.realTime ? "300 baud" : "no pacing") << "\n";
    text << "faults:";
    if (m_faults.empty())
        text << " none";
    for (const NamedFault& fault : m_faults)
        text << ' ' << fault.text;
    text << "\ncommands received: " << activity().commands;
    return text.str();
}

void Bench::checkPulledOut()
{
    if (m_cable && !m_cable->pluggedIn()) {
        const std::string name = m_cable->ttyName();
        forgetCable();
        m_log.note("cable pulled out of /dev/" + name + " in the middle of a reply");
    }
}

void Bench::forgetCable()
{
    m_holds.release(m_cable->ttyName());  // the port is gone, and its pty with it
    m_recorder.reset();
    m_storedDefault = m_cable->cable().storedDefault();
    m_cable.reset();
}

Bench::Activity Bench::activity() const
{
    std::lock_guard lock(m_activityMutex);
    return m_activity;
}

}  // namespace harness
