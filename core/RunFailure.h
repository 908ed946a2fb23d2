// Why a cable run failed, in the words every front end says it with. tarvo_k7_ctl goes on
// with what to do on the command line (ctl/FailureMessage); the windows show the words on
// a line of their own under their guidance (window/FailureLine).
#pragma once

#include "CableRun.h"
#include "SerialPort.h"

#include <optional>
#include <string>

namespace core {

enum class FailureCause {
    PortInUse,     // the port did not open: another program has it
    NoPermission,  // the port did not open: this user may not use it
    PortNotThere,  // the port did not open: there is no such port
    PortRefused,   // the port did not open for another reason (its rate, its settings)
    Stopped,       // something stopped the operation: a reading that is no number, a command not sent
    NoAnswer,      // the port opened, no TARVO K7 answered
    StatusUnread,  // the cable answered, its supply status could not be read
    WrongReply,    // the cable answered, then a reply was wrong: the detail names it
    Unplugged,     // the cable was pulled out while the operation ran
};
inline constexpr FailureCause lastFailureCause = FailureCause::Unplugged;

struct RunFailure {
    FailureCause cause = FailureCause::NoAnswer;
    std::string port;    // "ttyUSB0"
    std::string detail;  // PortInUse: who holds the port ("Held by minicom (process 42)."), if known;
                         // PortRefused: the open failure as the window's box says it;
                         // Stopped: what stopped the operation (stopWords);
                         // WrongReply: which reply (CableRun::wrongReply)
};

// What a run that did not detect the cable, or whose port did not open, left to go by:
// how far it got, why the port did not open, and what stopped it (empty when nothing did).
// An unplug is no fact of the run: core::meaningOf, which knows whether the port has gone
// since, names it instead.
RunFailure failureOf(const CableRun& run, const std::optional<serial::SerialError>& openFailure,
                     const std::string& openFailureText, const std::string& stopReason);

// What happened, without a closing full stop: "No TARVO K7 answered on ttyUSB0".
std::string failureWords(const RunFailure& failure);

// A fault of the port while the operation talked to the cable, as the user reads it, the
// serial component's text without the blanks around it (" Error ... (Error: 5) "):
// "Talking to the cable on COM1 failed (Read error (Error: 109))".
std::string talkFailedWords(const std::string& port, const std::string& portError);

}  // namespace core
