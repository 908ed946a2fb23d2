// The status read that every operation ends with: whether the supply on pin 9 is on and
// what voltage the cable measures there.
#pragma once

#include "CommandChannel.h"
#include "SupplyReading.h"

#include <optional>
#include <string>

namespace core {

// What one status read got.
struct StatusRead {
    std::optional<SupplyState> state;  // the "mA" reply was good
    std::optional<double> volts;       // "mU" was asked and its value characters read as a number
    bool complete = false;             // both replies were good
    // Bytes after the reply before a wrong one, which it was read out of step with
    // (CommandChannel::strayBytes); empty when the read was good or no such bytes came.
    std::string wrongReply;

    // The reading, when the read was complete.
    std::optional<SupplyReading> reading() const;
};

// Asks "mA" and, when its reply is good, "mU". The measured value goes to the progress
// even when the voltage reply was short; a value that does not read as a number raises
// CableProtocol::NumberFormatError before that.
StatusRead readSupplyStatus(CommandChannel& channel);

// The value of the four characters a voltage reply begins with ("10.4V", " 5.2V" read 10.4
// and 5.2). One that does not read as a number, or not in a form the cable sends
// (CableProtocol::isVoltageValue: "1E30", "-1.5", "1.23"), raises
// CableProtocol::NumberFormatError with a message for the user, which names `wrongReply`
// ("2 bytes came after the state reply") when the caller knows one.
double measuredVolts(const std::string& reply, const std::string& wrongReply = {});

}  // namespace core
