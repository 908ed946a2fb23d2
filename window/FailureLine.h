// How a window tells why a run did not detect the cable: the cause on a line of its own
// under " TARVO K7 cable not detected on USB port.\r\nTry an other COM port...", in the
// words tarvo_k7_ctl uses (core/RunFailure.h), and the default error box only where the
// guidance does not tell it already.
#pragma once

#include "CableRun.h"
#include "RunFailure.h"

#include <exception>
#include <optional>
#include <string>

namespace window {

struct RunEnd {
    std::string causeLine;                    // empty for a run that detected the cable
    std::optional<std::string> errorBoxText;  // the default error box; none without one
};

// What a run ends with: what it found, why its port did not open (the channel's
// openFailure() and openFailureText()), what it raised (null when nothing), and whether
// the cable was pulled out under it (core::unpluggedDuring()).
struct RunFacts {
    const core::CableRun& run;
    const std::optional<serial::SerialError>& openFailure;
    const std::string& openFailureText;
    const std::exception_ptr& failure;
    bool portGone = false;
};
RunEnd runEndOf(const RunFacts& facts);

// The cause as a window shows it: its words and a full stop.
std::string failureLine(const core::RunFailure& failure);

}  // namespace window
