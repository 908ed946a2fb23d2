#include "SupplyStatus.h"

#include "CableProtocol.h"
#include "TerminalSafe.h"

using namespace CableProtocol;

namespace core {

std::optional<SupplyReading> StatusRead::reading() const
{
    if (!complete || !state || !volts)
        return std::nullopt;
    return SupplyReading{*state, *volts};
}

StatusRead readSupplyStatus(CommandChannel& channel)
{
    StatusRead read;
    std::string stateReply(stateLength, ' ');
    const int stateBytes = channel.ask(stateCommand, 300, stateReply);
    if (!isState(stateReply, stateBytes)) {
        read.wrongReply = channel.strayBytes();
        return read;
    }
    read.state = stateReply == " ON\r" ? SupplyState::On : SupplyState::Off;

    std::string voltageReply(voltageLength, ' ');
    const int voltageBytes = channel.ask(voltageCommand, 500, voltageReply);
    // Missing bytes stay blanks: a short reply still gives its value characters. A reply
    // that does not read as a number ends the operation here.
    read.complete = isVoltage(voltageReply, voltageBytes);
    if (read.complete && voltageReply[0] == '0')
        voltageReply[0] = ' ';  // the cable's leading zero, as a failure message quotes it
    read.volts = measuredVolts(voltageReply, channel.strayBytes());
    if (!read.complete)
        read.wrongReply = channel.strayBytes();
    channel.progress().supplyMeasured(*read.state, *read.volts);
    return read;
}

double measuredVolts(const std::string& reply, const std::string& wrongReply)
{
    const std::string reading = reply.substr(0, 4);
    try {
        if (!isVoltageValue(reading))
            throw NumberFormatError(reading);
        return parseDecimal(reading);
    } catch (const NumberFormatError&) {
        // Said to a technician: what the cable sent and what to look at, not how it was parsed.
        const std::string check = " Check its connection, then try again.";
        if (reading.find_first_not_of(' ') == std::string::npos)
            throw NumberFormatError("No voltage reading came from the cable." + check);
        // Quoted on one line, as visible text: its bytes came from the cable.
        const std::string why = wrongReply.empty() ? "." : ": " + wrongReply + ".";
        throw NumberFormatError("The cable's voltage reading '" + text::terminalSafe(reading) + "' is not a number" +
                                why + check);
    }
}

}  // namespace core
