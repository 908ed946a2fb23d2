// What the user reads when a port cannot be opened.
#pragma once

#include "CommInt.h"

#include <string>

namespace core {

// By the component's error code: the port is gone (2), in use (5) or refused the rate
// (87); anything else is the component's own message. `portName` is the bare name.
std::string openFailureMessage(const ECommError& failure, const std::string& portName, int baudRate);

}  // namespace core
