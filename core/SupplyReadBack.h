// A supply command and the status read after it, as the run notes them: from the moment a
// command has gone out until a status read comes back, the supply may be on without the
// run knowing.
#pragma once

#include "CableRun.h"
#include "CommandChannel.h"

#include <string>

namespace core {

// Sends `command` ("m9", "m0", "mR", ...) and notes in `run` that it went out and that its
// effect is not read back yet. A send that fails raises, as CommandChannel::send does.
void sendSupplyCommand(CommandChannel& channel, CableRun& run, const std::string& command);

// The status read after a supply command (readSupplyStatus into run.powerState and
// run.voltageText). A good one tells the supply's state, so it is no longer unconfirmed.
bool readSupplyBack(CommandChannel& channel, CableRun& run);

}  // namespace core
