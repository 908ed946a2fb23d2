#include "SupplyStatus.h"

#include "CableProtocol.h"

using namespace CableProtocol;

namespace core {

bool readSupplyStatus(CommandChannel& channel, std::string& PowerState, std::string& VoltageText)
{
    PowerState.assign(stateLength, ' ');
    VoltageText.assign(voltageLength, ' ');

    const int stateBytes = channel.ask("mA", 300, PowerState);
    const bool stateValid = isState(PowerState, stateBytes);
    PowerState.pop_back();
    if (!stateValid)
        return false;

    const int voltageBytes = channel.ask("mU", 500, VoltageText);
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
    return parseDecimal(VoltageText.substr(0, 4));
}

}  // namespace core
