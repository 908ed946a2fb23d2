// A supply command and the status read after it, as the run notes them: from the moment a
// command has gone out until a status read comes back, the supply may be on without the
// run knowing.
#pragma once

#include "CableRun.h"
#include "CommandChannel.h"
#include "SupplyTable.h"

#include <string>

namespace core {

// Sends `command` (one of SupplyTable.h's), notes in `run` that it went out and that its
// effect is not read back yet, and pauses for the cable to act. A send that fails raises,
// as CommandChannel::send does.
void sendSupplyCommand(CommandChannel& channel, CableRun& run, const SupplyCommand& command);

// A status read (readSupplyStatus) into run.supply. A good one after a supply command
// tells the supply's state, so it is no longer unconfirmed. Whether it was good.
bool readSupplyBack(CommandChannel& channel, CableRun& run);

}  // namespace core
