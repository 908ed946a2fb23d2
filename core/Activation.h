// Activate: identifies the cable, reads its firmware version and supply status, leaves a
// relay that has power of its own alone and otherwise switches the supply on and checks
// it. Also the same identification and status read without switching anything.
#pragma once

#include "CableRun.h"
#include "CommandChannel.h"

#include <string>

namespace core {

// Opens `portName` at 300 baud, runs the whole activation and closes the port again,
// whether it ends normally or by a failure (which passes on).
void activate(CommandChannel& channel, const std::string& portName, CableRun& run);

// Opens `portName`, identifies the cable, reads its status and says what Activate would
// start from (supply on, a relay with its own supply, an unknown device, or nothing
// powered); sends no supply command. Closes the port again.
void readCableStatus(CommandChannel& channel, const std::string& portName, CableRun& run);

// On an open port with DTR cleared: "mI" and, for a TARVO K7, "mV". Fills identity and
// version; run.detected tells whether the cable answered as a TARVO K7.
void identifyCable(CommandChannel& channel, CableRun& run);

}  // namespace core
