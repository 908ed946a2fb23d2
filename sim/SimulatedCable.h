#pragma once

// Protocol and supply model of the TARVO K7 USB cable, with whatever is
// plugged into its serial end (a Tarvo Rv60 relay or nothing). No I/O: bytes
// from the computer go in through receive(), the cable's answers come out.
// Deterministic, and safe to use from several threads.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class TraceReplay;

// What hangs on the cable's serial end.
enum class Relay {
    None,             // nothing: pin 9 shows the cable's own supply, DSR off
    Phase1OwnSupply,  // Rv60 phase 1 fed by its auxiliary supply: ~5.0 V back on pin 9, DSR on
    Phase2OwnSupply,  // Rv60 phase 2 fed by its auxiliary supply: ~9.0 V, DSR on
    Phase1Unpowered,  // Rv60 phase 1 without supply: comes up on the cable's supply, loads it to 5.5 V
    Phase2Unpowered,  // Rv60 phase 2 without supply: comes up on the cable's supply
    ShortCircuit,     // pin 9 shorted: ~0.1 V with the supply on, DSR off
};

// Supply settings, named after the command digit that selects them.
enum class Supply : char {
    Off = '0',
    V4_5 = '4',
    V5_2 = '5',
    V5_5 = '6',
    V8 = '8',
    V10_4 = '9',
};

// Nominal voltage of a setting (0 for Off).
double nominalVoltage(Supply setting);

// A change to what the cable sends for one command.
struct Fault {
    enum class Kind {
        Silence,         // no reply at all
        Truncate,        // only the first `count` bytes
        Replace,         // `bytes` instead of the reply ("1x.4V\r", "  \r", ...)
        Append,          // the reply, then `bytes`
        Delay,           // the reply, `delay` later than usual
        UnplugMidReply,  // `count` bytes of the reply, then the cable is pulled out
        NotTaken,        // the cable drops the command: it neither acts on it nor answers
    };
    Kind kind = Kind::Silence;
    std::size_t count = 0;
    std::string bytes;
    std::chrono::milliseconds delay{0};

    static Fault silence() { return {Kind::Silence, 0, {}, {}}; }
    static Fault truncate(std::size_t keep) { return {Kind::Truncate, keep, {}, {}}; }
    static Fault replace(std::string with) { return {Kind::Replace, 0, std::move(with), {}}; }
    static Fault append(std::string extra) { return {Kind::Append, 0, std::move(extra), {}}; }
    static Fault late(std::chrono::milliseconds by) { return {Kind::Delay, 0, {}, by}; }
    static Fault unplugAfter(std::size_t sent) { return {Kind::UnplugMidReply, sent, {}, {}}; }
    static Fault notTaken() { return {Kind::NotTaken, 0, {}, {}}; }
};

// What the cable sends back for one command.
struct Reply {
    std::string command;  // the command it answers
    std::string bytes;    // may be empty when only `unplugAfter` matters
    std::chrono::milliseconds delay{0};
    std::optional<std::size_t> unplugAfter;  // send this many bytes, then vanish
    std::optional<bool> dsrOn;  // a replayed answer: DSR takes this level as the reply goes out
};

struct ReceivedCommand {
    std::string text;  // "mI", "m9", ... (also unknown ones such as "mX")
    std::chrono::steady_clock::time_point time;
    bool dtrOn = false;  // DTR and RTS as the computer had set them when the command arrived
    bool rtsOn = false;
};

// DTR and RTS from the moment the computer changed either of them.
struct LineChange {
    std::chrono::steady_clock::time_point time;
    bool dtrOn = false;
    bool rtsOn = false;
};

class SimulatedCable {
public:
    SimulatedCable();

    // Feeds bytes from the computer. Complete commands are recorded and
    // answered; a lone "m" waits for its second byte; bytes before an "m"
    // are line noise and dropped. Returns the answers in order, only those
    // that put anything on the line (or unplug).
    std::vector<Reply> receive(std::string_view bytes);

    // --- what is connected and how the lines look -----------------------
    void setRelay(Relay relay);
    Relay relay() const;
    // A relay powered by its own supply that shows exactly `volts` on pin 9
    // while the cable's supply is off (DSR on). nullopt: back to the relay model.
    void setOwnSupplyVoltage(std::optional<double> volts);
    // What pin 9 measures while the cable's supply is on, and DSR then.
    // nullopt: back to the relay model.
    void setPoweredReading(std::optional<double> volts, bool dsrOn);
    // Forces DSR whatever the relay model says (nullopt: follow the model).
    void setDsrOverride(std::optional<bool> on);
    void setCts(bool on);

    bool dsr() const;
    bool cts() const;
    double measuredVoltage() const;

    // DTR and RTS as the computer sets them; both are stamped on each command, and
    // every change is recorded.
    void setHostLines(bool dtrOn, bool rtsOn);
    bool dtr() const;
    bool rts() const;

    // --- supply and firmware -------------------------------------------
    Supply supply() const;
    bool supplyOn() const;
    // The setting the cable powers up with ("mE" stores it, "mR" returns to it).
    Supply storedDefault() const;
    void setStoredDefault(Supply setting);
    // Number of "mR" resets so far (each briefly shorts the supply).
    int resetCount() const;
    // Reply to "mV"; default "V1.02\r". nullopt: prototype firmware, no reply.
    // Any other text is sent as it is (a wrong length, for instance).
    void setVersionReply(std::optional<std::string> reply);

    // --- faults ---------------------------------------------------------
    // Applies `fault` to the answers to "m<letter>": it lets `skip` of them
    // through untouched, then changes the next `times` (-1: all of them).
    // Also works on commands without an answer (Append puts stray bytes on
    // the line). The latest fault given for a letter replaces older ones.
    void injectFault(char letter, Fault fault, int times = -1, int skip = 0);
    // Changes the next answer(s) of whatever command has one.
    void injectNextFault(Fault fault, int times = 1);
    void clearFaults();

    // --- replay -----------------------------------------------------------
    // Answers every command from `replay` from now on, as the traced cable did, instead
    // of the relay model and its faults; DSR starts at the trace's first reading. The
    // model's supply still follows the commands. A command the trace holds no (more)
    // answer for gets silence, and `missing` hears the command and why when it is one the
    // cable replies to (on the thread that fed it, outside the cable's lock).
    using ReplayMiss = std::function<void(const std::string& command, const std::string& why)>;
    void replayFrom(std::shared_ptr<TraceReplay> replay, ReplayMiss missing);
    bool replaying() const;

    // --- record -----------------------------------------------------------
    std::vector<ReceivedCommand> received() const;
    std::vector<std::string> commands() const;
    // Every byte the line brought, commands and anything else, in its order.
    std::string receivedBytes() const;
    std::vector<LineChange> lineChanges() const;
    void clearRecord();

    // The voltage as "mU" reports it: four characters and "V\r" ("05.2V\r").
    static std::string voltageReply(double volts);

private:
    struct ScheduledFault {
        Fault fault;
        int times;
        int skip;
    };

    std::string answerLocked(char letter);
    // The relay model's answer to `command` ("m" and `letter`) with the faults applied,
    // when it puts anything on the line (or unplugs).
    std::optional<Reply> modelAnswerLocked(const std::string& command, char letter);
    // The traced answer to `command`, when it has one that puts anything on the line.
    std::optional<Reply> replayedLocked(const std::string& command, std::vector<std::pair<std::string, std::string>>& misses);
    double measuredLocked() const;
    bool dsrLocked() const;
    // Applies `scheduled` to `reply` unless it is still skipping; true when
    // it has nothing left to do and can be dropped.
    static bool applyFault(ScheduledFault& scheduled, Reply& reply, bool& applied);

    mutable std::mutex m_mutex;
    Relay m_relay = Relay::None;
    Supply m_supply = Supply::Off;
    Supply m_default = Supply::Off;
    int m_resets = 0;
    std::optional<double> m_ownSupplyVolts;
    std::optional<double> m_poweredVolts;
    bool m_poweredDsr = false;
    std::optional<bool> m_dsrOverride;
    bool m_cts = false;
    bool m_dtr = false;
    bool m_rts = false;
    std::optional<std::string> m_versionReply{"V1.02\r"};
    std::map<char, ScheduledFault> m_letterFaults;
    std::optional<ScheduledFault> m_nextFault;
    std::shared_ptr<TraceReplay> m_replay;
    ReplayMiss m_replayMiss;
    std::string m_pending;
    std::vector<ReceivedCommand> m_received;
    std::string m_receivedBytes;
    std::vector<LineChange> m_lineChanges;
};

}  // namespace sim
