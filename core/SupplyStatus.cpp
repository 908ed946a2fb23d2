#include "SupplyStatus.h"

#include "CableProtocol.h"

using namespace CableProtocol;

namespace core {

bool readSupplyStatus(CommandChannel& channel, std::string& PowerState, std::string& VoltageText)
{
    PowerState.assign(stateLength, ' ');
    VoltageText.assign(voltageLength, ' ');

    const int stateBytes = channel.ask(stateCommand, 300, PowerState);
    const bool stateValid = isState(PowerState, stateBytes);
    PowerState.pop_back();
    if (!stateValid)
        return false;

    const int voltageBytes = channel.ask(voltageCommand, 500, VoltageText);
    const bool result = isVoltage(VoltageText, voltageBytes);
    if (result && VoltageText[0] == '0')
        VoltageText[0] = ' ';
    VoltageText.pop_back();

    // A reply that does not read as a number ends the operation here.
    const double measured = measuredVolts(VoltageText);
    channel.progress().supplyMeasured(PowerState, measured);
    return result;
}

double measuredVolts(const std::string& VoltageText)
{
    const std::string reading = VoltageText.substr(0, 4);
    try {
        return parseDecimal(reading);
    } catch (const NumberFormatError&) {
        // Said to a technician: what the cable sent and what to look at, not how it was parsed.
        const std::string check = " Check its connection, then try again.";
        if (reading.find_first_not_of(' ') == std::string::npos)
            throw NumberFormatError("No voltage reading came from the cable." + check);
        throw NumberFormatError("The cable's voltage reading '" + reading + "' is not a number." + check);
    }
}

}  // namespace core
