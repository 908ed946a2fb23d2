#pragma once

// What the harness tells its user: the cable's log (each command, when it
// came and with which DTR, and how the cable stands after it) and notes on
// what happens around it. Lines carry the milliseconds since the harness
// started. Safe to use from several threads.

#include "SimulatedCable.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>

namespace harness {

struct CableState {
    sim::Supply supply = sim::Supply::Off;
    double volts = 0.0;
    bool dsr = false;
};

class EventLog {
public:
    // Writes the log to `path`, or to `otherwise` (standard output) when it is
    // empty. Throws std::runtime_error when the file cannot be written.
    explicit EventLog(const std::string& path, std::ostream& otherwise = std::cout);

    std::chrono::steady_clock::time_point start() const { return m_start; }

    //    812 ms  mI  DTR=off  supply=off  pin9=0.0V  DSR=off
    void command(const sim::ReceivedCommand& received, const CableState& after);
    //    812 ms  mI  DTR=off  replayed
    void replayedCommand(const sim::ReceivedCommand& received);
    //   1144 ms  -> mI  8 bytes, traced 332 ms after the command
    void replayedAnswer(const sim::Reply& reply, std::chrono::steady_clock::time_point sent);
    // A command the replayed trace has no answer for: in the log and on standard error.
    void replayMiss(const std::string& command, const std::string& why);
    //    812 ms  -- text
    void note(const std::string& text);
    // A note that the console user should see too: also on standard output
    // when the log goes to a file.
    void event(const std::string& text);
    // Console replies and messages: always on standard output, never in a
    // log file.
    void say(const std::string& text);

    static std::string supplyText(sim::Supply supply);
    static std::string voltsText(double volts);

private:
    void writeLine(const std::string& line, std::chrono::steady_clock::time_point when);

    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::mutex m_mutex;
    std::ofstream m_file;
    std::ostream* m_out;
};

}  // namespace harness
