// The user's operations on the cable, one type for every program that drives it (the
// windows' session, tarvo_k7_ctl, the tests), and the one function that runs them.
#pragma once

#include "CableRun.h"
#include "CommandChannel.h"
#include "SupplyOperation.h"

#include <string>

namespace core {

enum class Operation {
    Status,        // identify and read the supply; switch nothing (the command line's status)
    Activate,      // identify, read, and switch the supply on where nothing powers the relay
    SupplyChoice,  // one of the supply choice's options: "Stop", "4.5V" ... "10.4V"
    Reset,
    StoreDefault,
    PowerOff,
};

// Opens `portName`, runs `operation` and closes the port again, whether it ends normally
// or by a failure (which passes on). `supplyItem` is the option of SupplyChoice; `first`
// says whether a supply operation first checks that a TARVO K7 answers (Status and
// Activate always identify the cable).
void runOperation(CommandChannel& channel, Operation operation, const std::string& portName, CableRun& run,
                  int supplyItem = -1, FirstIdentify first = FirstIdentify::No);

}  // namespace core
