// What the command line says when a command fails: one message for each cause, saying what
// happened (in the words the windows use too, core/RunFailure.h) and what to do. (The
// window keeps its own text for a cable it did not detect, the cause on a line below it;
// the command line gives this message instead, and JSON carries it as the error.)
#pragma once

#include "CableRun.h"
#include "SerialPort.h"

#include <optional>
#include <string>

namespace ctl {

// What a failed run left to go by.
struct FailureFacts {
    const core::CableRun& run;
    const std::optional<serial::SerialError>& openFailure;  // why the port did not open
    std::string openFailureText;                    // the same as the window says it
    std::string stopReason;                         // what stopped the operation: an unreadable
                                                    // reply, a send that failed; or empty
};

// For a run that did not detect the cable, or a port that did not open.
std::string failureMessage(const FailureFacts& facts);

// For a run that failed on a port that has gone away since it was chosen.
std::string unpluggedMessage(const std::string& port);

}  // namespace ctl
