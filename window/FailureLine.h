// How a window tells why a run did not detect the cable: the cause (core::RunMeaning's
// failure) on a line of its own under " TARVO K7 cable not detected on USB port.\r\nTry an
// other COM port...", in the words tarvo_k7_ctl uses (core/RunFailure.h).
#pragma once

#include "RunFailure.h"
#include "RunMeaning.h"

#include <string>

namespace window {

// The cause as a window shows it: its words and a full stop.
std::string failureLine(const core::RunFailure& failure);

// The cause line of a run; empty for a run that reached its result.
std::string causeLineOf(const core::RunMeaning& meaning);

}  // namespace window
