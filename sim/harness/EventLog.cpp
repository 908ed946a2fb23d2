#include "EventLog.h"

#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace harness {

EventLog::EventLog(const std::string& path, std::ostream& otherwise) : m_out(&otherwise)
{
    if (path.empty())
        return;
    m_file.open(path, std::ios::out | std::ios::trunc);
    if (!m_file)
        throw std::runtime_error("cannot write the log file " + path);
    m_out = &m_file;
}

std::string EventLog::supplyText(sim::Supply supply)
{
    return supply == sim::Supply::Off ? "off" : voltsText(sim::nominalVoltage(supply));
}

std::string EventLog::voltsText(double volts)
{
    // The harness never sets a locale, so the decimal point stays a point.
    char text[16];
    std::snprintf(text, sizeof text, "%.1fV", volts);
    return text;
}

void EventLog::command(const sim::ReceivedCommand& received, const CableState& after)
{
    writeLine(received.text + "  DTR=" + (received.dtrOn ? "on" : "off") +
                  "  supply=" + supplyText(after.supply) + "  pin9=" + voltsText(after.volts) +
                  "  DSR=" + (after.dsr ? "on" : "off"),
              received.time);
}

void EventLog::replayedCommand(const sim::ReceivedCommand& received)
{
    writeLine(received.text + "  DTR=" + (received.dtrOn ? "on" : "off") + "  replayed", received.time);
}

void EventLog::replayedAnswer(const sim::Reply& reply, std::chrono::steady_clock::time_point sent)
{
    std::string line = "-> " + reply.command + "  " + std::to_string(reply.bytes.size()) + " bytes, traced " +
                       std::to_string(reply.delay.count()) + " ms after the command";
    if (reply.dsrOn)
        line += std::string(", DSR ") + (*reply.dsrOn ? "on" : "off");
    writeLine(line, sent);
}

void EventLog::replayMiss(const std::string& command, const std::string& why)
{
    const std::string text = "replay: " + command + " is not answered: " + why + "; the cable stays silent";
    note(text);
    if (m_out != &std::cerr) {
        std::lock_guard lock(m_mutex);
        std::cerr << "tarvo_k7_sim: " + text + "\n" << std::flush;
    }
}

void EventLog::note(const std::string& text)
{
    writeLine("-- " + text, std::chrono::steady_clock::now());
}

void EventLog::event(const std::string& text)
{
    note(text);
    if (m_out != &std::cout)
        say(text);
}

void EventLog::say(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    std::cout << (text.empty() || text.back() != '\n' ? text + '\n' : text) << std::flush;
}

void EventLog::writeLine(const std::string& line, std::chrono::steady_clock::time_point when)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when - m_start).count();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%7lld ms  ", static_cast<long long>(ms));
    // One write per line: the log may share an unbuffered standard error with the tool's own
    // progress, and a line written in pieces would be cut by it.
    const std::string whole = stamp + line + '\n';
    std::lock_guard lock(m_mutex);
    *m_out << whole << std::flush;
}

}  // namespace harness
