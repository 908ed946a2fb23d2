// Which port a command talks to: the one named with --port, or else the only USB serial
// port present.
#pragma once

#include "Outcome.h"
#include "PortEntry.h"

#include <string>
#include <vector>

namespace ctl {

struct PortChoice {
    std::string port;                  // empty when none could be chosen
    bool listed = false;               // it was among the USB serial ports present
    Outcome failure = Outcome::Ready;  // why none was chosen
    std::string verdict;               // what the user reads then, as the window says it
    std::string detail;                // and the details
};

PortChoice choosePort(const std::string& requested);
// The choice among the ports present when none was named: the lone one, or none.
PortChoice chooseAmong(const std::vector<ports::PortEntry>& present);

// Whether `port` is among the USB serial ports present now.
bool isListed(const std::string& port);

// "ttyUSB0" for "/dev/ttyUSB0", "COM5" for "\\.\COM5": the port's name as the list has it.
std::string barePortName(const std::string& given);

}  // namespace ctl
