// The supply operations: choose a voltage or stop, reset, store the power-up default and
// switch off. Each is one supply command, a pause for the cable to act, and a status read.
#pragma once

#include "CableRun.h"
#include "CommandChannel.h"
#include "SupplyTable.h"

#include <string>

namespace core {

// The commands (supplyChoice(item), resetSupply, storeDefault, powerOff) are in SupplyTable.h.

// Whether the cable must first answer as a TARVO K7 in the same run. The window only
// offers the supply operations for a cable that Activate identified; a caller that has
// not identified it asks for Identify, and then nothing but "mI" and "mV" reaches a
// port where no TARVO K7 answers.
enum class FirstIdentify { No, Yes };

// Opens `portName` at 300 baud, sends the command, pauses, reads the status back and
// closes the port again, whether it ends normally or by a failure (which passes on).
// run.detected: the status read after the command came back.
void runSupplyCommand(CommandChannel& channel, const std::string& portName, const SupplyCommand& command,
                      CableRun& run, FirstIdentify first = FirstIdentify::No);

}  // namespace core
