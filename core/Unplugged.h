// Whether a run that went wrong went wrong because the cable was pulled out: one rule for
// the windows and tarvo_k7_ctl, so both name the same cause whatever step the run was at.
#pragma once

#include "CableRun.h"

namespace core {

// The run opened its port, and the port went away while open (`portLost`: the channel's
// lostThePort()) or, listed among the USB serial ports when it was chosen
// (`listedWhenChosen`), is no longer listed. A port that was never listed (named, not
// USB) says nothing by the list. Ask it only of a run that failed or did not find the
// cable: the supply of a cable that is gone feeds nothing, even after a supply command.
bool unpluggedDuring(const CableRun& run, bool portLost, bool listedWhenChosen = true);

}  // namespace core
