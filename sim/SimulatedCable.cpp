#include "SimulatedCable.h"

#include "TraceReplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sim {

namespace {

constexpr const char* kIdentity = "USBRV60\r";
// What the relays put on pin 9 (volts).
constexpr double kPhase1OwnSupply = 5.0;
constexpr double kPhase2OwnSupply = 9.0;
constexpr double kPhase1Load = 5.5;  // a phase 1 relay pulls the supply down to this
constexpr double kShorted = 0.1;

// The commands the cable answers with bytes; the others (the supply's, reset, store
// default) get none.
bool hasReply(char letter)
{
    return letter == 'I' || letter == 'V' || letter == 'A' || letter == 'U';
}

bool isSupplyDigit(char letter)
{
    return letter == '0' || letter == '4' || letter == '5' || letter == '6' || letter == '8' ||
           letter == '9';
}

}  // namespace

double nominalVoltage(Supply setting)
{
    switch (setting) {
    case Supply::Off: return 0.0;
    case Supply::V4_5: return 4.5;
    case Supply::V5_2: return 5.2;
    case Supply::V5_5: return 5.5;
    case Supply::V8: return 8.0;
    case Supply::V10_4: return 10.4;
    }
    return 0.0;
}

std::string SimulatedCable::voltageReply(double volts)
{
    // Whole tenths, so the reply reads "10.4" whatever locale the process runs in.
    const long tenths = std::lround(std::clamp(volts, 0.0, 99.9) * 10.0);
    char text[32];  // room for any long, so the compiler sees no truncation
    std::snprintf(text, sizeof text, "%02ld.%ldV\r", tenths / 10, tenths % 10);
    return text;
}

SimulatedCable::SimulatedCable() = default;

std::vector<Reply> SimulatedCable::receive(std::string_view bytes)
{
    std::vector<Reply> replies;
    std::vector<std::pair<std::string, std::string>> misses;
    ReplayMiss tellMiss;
    {
        std::lock_guard lock(m_mutex);
        tellMiss = m_replayMiss;
        m_receivedBytes.append(bytes);
        for (const char byte : bytes) {
            if (m_pending.empty()) {
                if (byte == 'm')
                    m_pending = "m";
                continue;
            }
            std::string command = m_pending;
            command += byte;  // not `m_pending + byte`: g++ 12 warns -Wrestrict on it when optimizing
            m_pending.clear();
            m_received.push_back({command, std::chrono::steady_clock::now(), m_dtr, m_rts});

            std::optional<Reply> reply;
            if (m_replay) {
                answerLocked(byte);  // only for the supply it sets
                reply = replayedLocked(command, misses);
            } else {
                reply = modelAnswerLocked(command, byte);
            }
            if (reply)
                replies.push_back(std::move(*reply));
        }
    }
    if (tellMiss)
        for (const auto& [command, why] : misses)
            tellMiss(command, why);
    return replies;
}

std::optional<Reply> SimulatedCable::modelAnswerLocked(const std::string& command, char letter)
{
    auto found = m_letterFaults.find(letter);
    bool applied = false;
    if (found != m_letterFaults.end() && found->second.fault.kind == Fault::Kind::NotTaken) {
        Reply dropped{command, {}, {}, {}, {}};
        const bool done = applyFault(found->second, dropped, applied);
        if (done)
            m_letterFaults.erase(found);
        if (applied)
            return std::nullopt;  // dropped before the cable acted on it
        found = m_letterFaults.end();  // still letting commands through: this one counted
    }
    Reply reply{command, answerLocked(letter), {}, {}, {}};
    const bool natural = !reply.bytes.empty();
    if (found != m_letterFaults.end())
        if (applyFault(found->second, reply, applied))
            m_letterFaults.erase(found);
    if (!applied && natural && m_nextFault && m_nextFault->fault.kind != Fault::Kind::NotTaken)
        if (applyFault(*m_nextFault, reply, applied))
            m_nextFault.reset();
    if (reply.bytes.empty() && !reply.unplugAfter)
        return std::nullopt;
    return reply;
}

std::optional<Reply> SimulatedCable::replayedLocked(const std::string& command,
                                                    std::vector<std::pair<std::string, std::string>>& misses)
{
    TraceReplay::Next next = m_replay->next(command);
    if (!next.answer) {
        // Silence is what a command without a reply gets anyway: only a missing reply is news.
        if (hasReply(command.back()))
            misses.emplace_back(command, next.missing);
        return std::nullopt;
    }
    if (next.answer->bytes.empty() && !next.answer->dsrOn)
        return std::nullopt;
    return Reply{command, std::move(next.answer->bytes), next.answer->delay, {}, next.answer->dsrOn};
}

void SimulatedCable::replayFrom(std::shared_ptr<TraceReplay> replay, ReplayMiss missing)
{
    std::lock_guard lock(m_mutex);
    m_dsrOverride = replay ? replay->initialDsr().value_or(false) : std::optional<bool>();
    m_replay = std::move(replay);
    m_replayMiss = std::move(missing);
}

bool SimulatedCable::replaying() const
{
    std::lock_guard lock(m_mutex);
    return m_replay != nullptr;
}

bool SimulatedCable::applyFault(ScheduledFault& scheduled, Reply& reply, bool& applied)
{
    if (scheduled.skip > 0) {
        --scheduled.skip;
        return false;
    }
    const Fault& fault = scheduled.fault;
    switch (fault.kind) {
    case Fault::Kind::Silence: reply.bytes.clear(); break;
    case Fault::Kind::Truncate: reply.bytes.resize(std::min(fault.count, reply.bytes.size())); break;
    case Fault::Kind::Replace: reply.bytes = fault.bytes; break;
    case Fault::Kind::Append: reply.bytes += fault.bytes; break;
    case Fault::Kind::Delay: reply.delay = fault.delay; break;
    case Fault::Kind::UnplugMidReply:
        reply.unplugAfter = std::min(fault.count, reply.bytes.size());
        break;
    case Fault::Kind::NotTaken: break;  // the caller drops the command
    }
    applied = true;
    if (scheduled.times > 0)
        --scheduled.times;
    return scheduled.times == 0;
}

std::string SimulatedCable::answerLocked(char letter)
{
    if (isSupplyDigit(letter)) {
        m_supply = static_cast<Supply>(letter);
        return {};
    }
    switch (letter) {
    case 'I': return kIdentity;
    case 'V': return m_versionReply.value_or(std::string());
    case 'A': return m_supply != Supply::Off ? " ON\r" : "OFF\r";
    case 'U': return voltageReply(measuredLocked());
    case 'R':
        // The cable shorts its output for a moment, then starts again with
        // its power-up setting.
        ++m_resets;
        m_supply = m_default;
        return {};
    case 'E': m_default = m_supply; return {};
    default: return {};
    }
}

double SimulatedCable::measuredLocked() const
{
    if (m_supply == Supply::Off) {
        if (m_ownSupplyVolts)
            return *m_ownSupplyVolts;
        switch (m_relay) {
        case Relay::Phase1OwnSupply: return kPhase1OwnSupply;
        case Relay::Phase2OwnSupply: return kPhase2OwnSupply;
        default: return 0.0;
        }
    }
    if (m_poweredVolts)
        return *m_poweredVolts;
    const double set = nominalVoltage(m_supply);
    switch (m_relay) {
    case Relay::None: return set;
    // A self-powered relay and the cable both drive pin 9; the higher wins.
    case Relay::Phase1OwnSupply: return std::max(set, m_ownSupplyVolts.value_or(kPhase1OwnSupply));
    case Relay::Phase2OwnSupply: return std::max(set, m_ownSupplyVolts.value_or(kPhase2OwnSupply));
    case Relay::Phase1Unpowered: return std::min(set, kPhase1Load);
    case Relay::Phase2Unpowered: return set;
    case Relay::ShortCircuit: return kShorted;
    }
    return set;
}

bool SimulatedCable::dsrLocked() const
{
    if (m_dsrOverride)
        return *m_dsrOverride;
    if (m_supply == Supply::Off) {
        if (m_ownSupplyVolts)
            return true;
        return m_relay == Relay::Phase1OwnSupply || m_relay == Relay::Phase2OwnSupply;
    }
    if (m_poweredVolts)
        return m_poweredDsr;
    return m_relay != Relay::None && m_relay != Relay::ShortCircuit;
}

void SimulatedCable::setRelay(Relay relay)
{
    std::lock_guard lock(m_mutex);
    m_relay = relay;
}

Relay SimulatedCable::relay() const
{
    std::lock_guard lock(m_mutex);
    return m_relay;
}

void SimulatedCable::setOwnSupplyVoltage(std::optional<double> volts)
{
    std::lock_guard lock(m_mutex);
    m_ownSupplyVolts = volts;
}

void SimulatedCable::setPoweredReading(std::optional<double> volts, bool dsrOn)
{
    std::lock_guard lock(m_mutex);
    m_poweredVolts = volts;
    m_poweredDsr = dsrOn;
}

void SimulatedCable::setDsrOverride(std::optional<bool> on)
{
    std::lock_guard lock(m_mutex);
    m_dsrOverride = on;
}

void SimulatedCable::setCts(bool on)
{
    std::lock_guard lock(m_mutex);
    m_cts = on;
}

bool SimulatedCable::dsr() const
{
    std::lock_guard lock(m_mutex);
    return dsrLocked();
}

bool SimulatedCable::cts() const
{
    std::lock_guard lock(m_mutex);
    return m_cts;
}

double SimulatedCable::measuredVoltage() const
{
    std::lock_guard lock(m_mutex);
    return measuredLocked();
}

void SimulatedCable::setHostLines(bool dtrOn, bool rtsOn)
{
    std::lock_guard lock(m_mutex);
    if (dtrOn != m_dtr || rtsOn != m_rts)
        m_lineChanges.push_back({std::chrono::steady_clock::now(), dtrOn, rtsOn});
    m_dtr = dtrOn;
    m_rts = rtsOn;
}

bool SimulatedCable::dtr() const
{
    std::lock_guard lock(m_mutex);
    return m_dtr;
}

bool SimulatedCable::rts() const
{
    std::lock_guard lock(m_mutex);
    return m_rts;
}

Supply SimulatedCable::supply() const
{
    std::lock_guard lock(m_mutex);
    return m_supply;
}

bool SimulatedCable::supplyOn() const
{
    return supply() != Supply::Off;
}

Supply SimulatedCable::storedDefault() const
{
    std::lock_guard lock(m_mutex);
    return m_default;
}

void SimulatedCable::setStoredDefault(Supply setting)
{
    std::lock_guard lock(m_mutex);
    m_default = setting;
}

int SimulatedCable::resetCount() const
{
    std::lock_guard lock(m_mutex);
    return m_resets;
}

void SimulatedCable::setVersionReply(std::optional<std::string> reply)
{
    std::lock_guard lock(m_mutex);
    m_versionReply = std::move(reply);
}

void SimulatedCable::injectFault(char letter, Fault fault, int times, int skip)
{
    std::lock_guard lock(m_mutex);
    m_letterFaults[letter] = ScheduledFault{std::move(fault), times, skip};
}

void SimulatedCable::injectNextFault(Fault fault, int times)
{
    std::lock_guard lock(m_mutex);
    m_nextFault = ScheduledFault{std::move(fault), times, 0};
}

void SimulatedCable::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_letterFaults.clear();
    m_nextFault.reset();
}

std::vector<ReceivedCommand> SimulatedCable::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::vector<std::string> SimulatedCable::commands() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> texts;
    texts.reserve(m_received.size());
    for (const ReceivedCommand& command : m_received)
        texts.push_back(command.text);
    return texts;
}

std::string SimulatedCable::receivedBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_receivedBytes;
}

std::vector<LineChange> SimulatedCable::lineChanges() const
{
    std::lock_guard lock(m_mutex);
    return m_lineChanges;
}

void SimulatedCable::clearRecord()
{
    std::lock_guard lock(m_mutex);
    m_received.clear();
    m_receivedBytes.clear();
    m_lineChanges.clear();
}

}  // namespace sim
