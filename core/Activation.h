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

// The DSR line as an operation ends, while the port is still open, into run.dsr and, with
// `tell`, to the progress; a port that did not open shows it off, but the run holds no
// reading. A line that cannot be read is no "off": after a run that found the cable (or
// read its supply back), that is a failure of the run and raises; after one that did not
// (the cable pulled out during a reply), the run holds no reading and tells none.
void readLink(CommandChannel& channel, CableRun& run, bool tell = true);

// On an open port with DTR cleared: "mI" and, for a TARVO K7, "mV". Fills identity,
// version and run.identified; whether the cable answered as a TARVO K7.
bool identifyCable(CommandChannel& channel, CableRun& run);

}  // namespace core
