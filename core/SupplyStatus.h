// The status read that every operation ends with: whether the supply on pin 9 is on and
// what voltage the cable measures there.
#pragma once

#include "CommandChannel.h"

#include <string>

namespace core {

// Asks "mA" and, when its reply is good, "mU". `PowerState` receives " ON" or "OFF" (what
// arrived, less its last byte), `VoltageText` five characters such as "10.4V" or " 5.2V".
// True when both replies were good. The measured value goes to the progress even when
// the voltage reply was short; a value that does not read as a number raises
// CableProtocol::NumberFormatError before that.
bool readSupplyStatus(CommandChannel& channel, std::string& PowerState, std::string& VoltageText);

// The value of a VoltageText ("10.4V" reads 10.4). One that does not read as a number
// raises CableProtocol::NumberFormatError with a message for the user.
double measuredVolts(const std::string& VoltageText);

}  // namespace core
