// The fixed pauses of every cable operation as the cable notices them: the time from the
// arrival of one command to the arrival of the next. A supply command has no reply, so
// the program waits for the cable to act before it reads the status; read too early, a
// supply that is still settling looks like a short circuit.
//
// One table for every program that drives the cable: each driver runs the operation of a
// case its own way, against a simulated cable with the case's relay (instant: a command
// at 300 baud takes 66 ms on the line, which would hide a pause cut below that), and
// hands a way to run it to pauseMismatch(). Qt-free.
#pragma once

#include "CableOperation.h"
#include "SimulatedCable.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace cable_pauses {

using Operation = core::Operation;

struct PauseCase {
    const char* name;
    Operation operation;
    int item;          // the supply choice for Operation::SupplyChoice ("Stop" 0 ... "10.4V" 5), else -1
    sim::Relay relay;  // what hangs on the cable; the supply operations find it activated first
    // The commands the operation sends, in order; "+266" between two of them is a pause of
    // 266 ms that the cable must see between their arrivals.
    const char* sequence;
};

inline const std::vector<PauseCase>& pauseCases()
{
    using sim::Relay;
    static const std::vector<PauseCase> cases = {
        {"Activate, unpowered phase 2 relay", Operation::Activate, -1, Relay::Phase2Unpowered,
         "mI mV mA mU m9 +266 mA mU"},
        {"Activate, unpowered phase 1 relay: a second look", Operation::Activate, -1, Relay::Phase1Unpowered,
         "mI mV mA mU m9 +266 mA mU +500 mA mU"},
        {"Activate, short circuit: off and reset", Operation::Activate, -1, Relay::ShortCircuit,
         "mI mV mA mU m9 +266 mA mU m0 +76 mR +266 mA mU"},
        {"Stop", Operation::SupplyChoice, 0, Relay::Phase2Unpowered, "m0 +76 mA mU"},
        {"4.5V", Operation::SupplyChoice, 1, Relay::Phase2Unpowered, "m4 +76 mA mU"},
        {"5.2V", Operation::SupplyChoice, 2, Relay::Phase2Unpowered, "m5 +76 mA mU"},
        {"5.5V", Operation::SupplyChoice, 3, Relay::Phase2Unpowered, "m6 +76 mA mU"},
        {"8V", Operation::SupplyChoice, 4, Relay::Phase2Unpowered, "m8 +76 mA mU"},
        {"10.4V", Operation::SupplyChoice, 5, Relay::Phase2Unpowered, "m9 +76 mA mU"},
        {"Reset", Operation::Reset, -1, Relay::Phase2Unpowered, "mR +166 mA mU"},
        {"Store Default", Operation::StoreDefault, -1, Relay::Phase2Unpowered, "mE +166 mA mU"},
        {"Power OFF", Operation::PowerOff, -1, Relay::Phase2Unpowered, "m0 +266 mA mU"},
    };
    return cases;
}

// The shortest gap that still counts as the pause. The cable's thread may take a few
// milliseconds longer over reading one command than the next on a loaded machine; a
// pause cut by a 20 ms slice or more falls below (266 ms cut to 200 gives 200).
inline std::chrono::milliseconds shortestGap(int pauseMs)
{
    return std::chrono::milliseconds(pauseMs - 6);
}

// The longest: twice the pause and a second, for a loaded machine and a sanitized build.
// It only catches a pause that waits for something else.
inline std::chrono::milliseconds longestGap(int pauseMs)
{
    return std::chrono::milliseconds(2 * pauseMs + 1000);
}

struct ExpectedSequence {
    std::vector<std::string> commands;
    std::vector<int> pauseBefore;  // by command: the pause since the one before, 0 for none
};

inline ExpectedSequence parseSequence(const std::string& sequence)
{
    ExpectedSequence expected;
    std::istringstream words(sequence);
    int pending = 0;
    for (std::string word; words >> word;) {
        if (word.front() == '+') {
            pending = std::atoi(word.c_str() + 1);
            continue;
        }
        expected.commands.push_back(word);
        expected.pauseBefore.push_back(pending);
        pending = 0;
    }
    return expected;
}

inline std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// The cable received other commands than the sequence's: empty when they are the same.
inline std::string commandMismatch(const std::vector<sim::ReceivedCommand>& received, const std::string& sequence)
{
    std::vector<std::string> texts;
    for (const sim::ReceivedCommand& command : received)
        texts.push_back(command.text);
    const std::string expected = joined(parseSequence(sequence).commands);
    if (joined(texts) == expected)
        return {};
    return "the cable received \"" + joined(texts) + "\", expected \"" + expected + "\"";
}

// The marked gaps that miss their bounds, in words; empty when none does. Only for a
// record whose commands are the sequence's.
inline std::string gapMismatch(const std::vector<sim::ReceivedCommand>& received, const std::string& sequence)
{
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    const ExpectedSequence expected = parseSequence(sequence);
    std::string mismatch;
    for (std::size_t i = 1; i < received.size() && i < expected.pauseBefore.size(); ++i) {
        const int pauseMs = expected.pauseBefore[i];
        if (pauseMs == 0)
            continue;
        const milliseconds gap = duration_cast<milliseconds>(received[i].time - received[i - 1].time);
        if (gap >= shortestGap(pauseMs) && gap <= longestGap(pauseMs))
            continue;
        std::ostringstream text;
        text << (mismatch.empty() ? "" : "; ") << received[i - 1].text << " (command " << i << ") to "
             << received[i].text << ": " << gap.count() << " ms, the " << pauseMs << " ms pause wants "
             << shortestGap(pauseMs).count() << " to " << longestGap(pauseMs).count() << " ms";
        mismatch += text.str();
    }
    return mismatch;
}

// What differs between one record and the sequence; empty when the commands are the same
// and every marked gap is within its bounds.
inline std::string recordMismatch(const std::vector<sim::ReceivedCommand>& received, const std::string& sequence)
{
    const std::string commands = commandMismatch(received, sequence);
    return commands.empty() ? gapMismatch(received, sequence) : commands;
}

// Runs an operation (`run` returns what the cable received) and checks it against the
// sequence. On a machine this loaded the cable's thread can be 20 ms late over reading one
// command and not the next; it is not late like that three runs in a row, while a cut
// pause misses in nearly every run. So a run whose gaps miss their bounds is followed by
// two more, and both must meet them. Other commands fail at once.
inline std::string pauseMismatch(const std::function<std::vector<sim::ReceivedCommand>()>& run,
                                 const std::string& sequence)
{
    const std::vector<sim::ReceivedCommand> first = run();
    if (std::string commands = commandMismatch(first, sequence); !commands.empty())
        return commands;
    const std::string gaps = gapMismatch(first, sequence);
    if (gaps.empty())
        return {};
    for (int rerun = 1; rerun <= 2; ++rerun) {
        if (std::string again = recordMismatch(run(), sequence); !again.empty())
            return gaps + "; run " + std::to_string(rerun + 1) + ": " + again;
    }
    return {};
}

}  // namespace cable_pauses
