#pragma once

// Command line of tarvo_k7_sim, and the relay and fault words that the
// command line and the console share.

#include "SimulatedCable.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

// A fault on the replies to one command, as the user wrote it ("U:truncate:3").
struct NamedFault {
    char letter = 0;
    sim::Fault fault;
    std::string text;
    // An unplug happens once; every other fault stays until cleared.
    bool oneShot() const { return fault.kind == sim::Fault::Kind::UnplugMidReply; }
};

struct Options {
    std::string appPath;  // empty: look next to the harness
    sim::Relay relay = sim::Relay::Phase2Unpowered;
    // The power-up default the cable has stored ("mR" brings it back); the bench starts
    // with its supply off all the same, as after a switch-off since it came up.
    sim::Supply storedDefault = sim::Supply::Off;
    bool prototype = false;
    bool pacing = true;
    std::vector<NamedFault> faults;
    std::string replay;  // --replay: a trace whose replies the cable gives; empty: the model answers
    std::string trace;   // --trace: where the program started writes its own trace; empty: nowhere
    std::string screenshot;
    bool activate = false;
    bool expert = false;
    bool exitAfterScreenshot = false;
    std::string logFile;  // empty: standard output
    bool console = true;
    bool help = false;
    // --ctl: run tarvo_k7_ctl with these arguments instead of the window, then end.
    std::optional<std::vector<std::string>> ctlArguments;
};

// A command line or console word that makes no sense; what() says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Options parseOptions(int argc, char** argv);
std::string usage();

std::optional<sim::Relay> parseRelay(std::string_view word);
// "off", "4.5", "5.2", "5.5", "8", "10.4".
std::optional<sim::Supply> parseSupply(std::string_view word);
std::string supplyWords();  // "off|4.5|..."
std::string relayName(sim::Relay relay);
std::string relayWords();  // "none|phase1-own|..."

// "LETTER:KIND[:N]": silence, truncate:N, garble, extra, late:MS, unplug:N.
NamedFault parseFault(std::string_view text);

}  // namespace harness
