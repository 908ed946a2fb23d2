// The kinds of outcome of a command, each with its exit status.
#pragma once

#include <string>

namespace ctl {

enum class Outcome {
    Ready = 0,        // the relay has power, or the supply command was carried out and read back
    NotReady = 1,     // the cable answered, but the relay has no power (or the command is not offered)
    Usage = 2,        // unknown command or option, or a bad value
    NotDetected = 3,  // no port, no TARVO K7 answering, or its status unreadable
    PortError = 4,    // several ports and none chosen, the port will not open, a send or read failed
    Unconfirmed = 5,  // a supply command reached the cable but its read-back failed: the supply may be on
    OutputFailed = 6, // the result could not be written to standard output
    NotDelivered = 7, // a supply command was carried out, but the read-back shows no voltage
                      // where one was asked for: off after a voltage setting, or on below the
                      // setting's threshold (a short circuit, or a relay that holds it down)
    StillOn = 8,      // the supply was to switch off (stop, off), but it reads back on
    AboveSetting = 9, // a voltage setting was carried out, but the read-back is above the next
                      // higher setting's threshold
};

inline int exitStatus(Outcome outcome)
{
    return static_cast<int>(outcome);
}

// Exit status 2 and above: the command could not do its job (not-ready is an answer).
inline bool isFailure(Outcome outcome)
{
    return exitStatus(outcome) > exitStatus(Outcome::NotReady);
}

// A status read after the supply command stands, but shows the supply other than asked.
inline bool isReadBackOtherThanAsked(Outcome outcome)
{
    return outcome == Outcome::NotDelivered || outcome == Outcome::StillOn || outcome == Outcome::AboveSetting;
}

// "ready", "not-ready", "usage", "not-detected", "port-error", "unconfirmed", "output-failed",
// "not-delivered", "still-on", "above-setting".
std::string outcomeName(Outcome outcome);

}  // namespace ctl
