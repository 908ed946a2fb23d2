// Reading the supply state and the measured voltage on pin 9, and bringing the supply
// choice into line with them.
#include "CableProtocol.h"
#include "utarvo_k7_power1.h"

using namespace CableProtocol;

bool TForm1::ReadSupplyStatus(std::string& PowerState, std::string& VoltageText)
{
    PowerState.assign(stateLength, ' ');
    VoltageText.assign(voltageLength, ' ');

    SendCommand("mA", 2);
    WaitForInput(300, stateLength);
    const int stateBytes = Comm1->Read(PowerState.data(), stateLength);
    const bool stateValid = isState(PowerState, stateBytes);
    PowerState.pop_back();
    if (!stateValid)
        return false;

    SendCommand("mU", 2);
    WaitForInput(500, voltageLength);
    const int voltageBytes = Comm1->Read(VoltageText.data(), voltageLength);
    const bool result = isVoltage(VoltageText, voltageBytes);
    if (result && VoltageText[0] == '0')
        VoltageText[0] = ' ';
    VoltageText.pop_back();

    // A reply that does not read as a number ends the operation here, choice untouched.
    const double measured = parseDecimal(VoltageText.substr(0, 4));

    UpdatingSupplyChoice = 1;
    if (PowerState == "OFF") {
        RadioGroup1->setItemIndex(0);
    } else {
        const int item = RadioGroup1->ItemIndex();
        if (item >= 1 && item <= 5 && measured < supplyThresholds[item])
            RadioGroup1->setItemIndex(-1);
    }
    return result;
}
