// The supply operations: choose a voltage or stop, reset, store the power-up default and
// switch off. Each is one supply command, a pause for the cable to act, and a status read.
#pragma once

#include "CableRun.h"
#include "CommandChannel.h"

#include <string>

namespace core {

struct SupplyCommand {
    std::string command;
    int pauseMs;               // the command has no reply; the cable acts within this time
    bool reportsLink;          // the DSR link is reported as the operation ends
    bool needsFirmwareVersion; // not offered for a prototype cable (no firmware version)
};

// The supply choice by item: "Stop", "4.5V", "5.2V", "5.5V", "8V", "10.4V".
SupplyCommand supplyChoice(int item);
extern const SupplyCommand resetSupply;
extern const SupplyCommand storeDefault;
extern const SupplyCommand powerOff;

// Whether the cable must first answer as a TARVO K7 in the same run. The window only
// offers the supply operations for a cable that Activate identified; a caller that has
// not identified it asks for Identify, and then nothing but "mI" and "mV" reaches a
// port where no TARVO K7 answers.
enum class FirstIdentify { No, Yes };

// Opens `portName` at 300 baud, sends the command, pauses, reads the status back and
// closes the port again, whether it ends normally or by a failure (which passes on).
// run.detected is the result of the status read.
void runSupplyCommand(CommandChannel& channel, const std::string& portName, const SupplyCommand& command,
                      CableRun& run, FirstIdentify first = FirstIdentify::No);

}  // namespace core
