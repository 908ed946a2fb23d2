#include "CableOperation.h"

#include "Activation.h"

namespace core {

namespace {
// The supply command a supply operation sends.
SupplyCommand supplyCommandOf(Operation operation, int supplyItem)
{
    switch (operation) {
    case Operation::SupplyChoice:
        return supplyChoice(supplyItem);
    case Operation::Reset:
        return resetSupply;
    case Operation::StoreDefault:
        return storeDefault;
    case Operation::Status:
    case Operation::Activate:
    case Operation::PowerOff:
        break;
    }
    return powerOff;
}
}  // namespace

void runOperation(CommandChannel& channel, Operation operation, const std::string& portName, CableRun& run,
                  int supplyItem, FirstIdentify first)
{
    switch (operation) {
    case Operation::Status:
        readCableStatus(channel, portName, run);
        return;
    case Operation::Activate:
        activate(channel, portName, run);
        return;
    case Operation::SupplyChoice:
    case Operation::Reset:
    case Operation::StoreDefault:
    case Operation::PowerOff:
        runSupplyCommand(channel, portName, supplyCommandOf(operation, supplyItem), run, first);
        return;
    }
}

}  // namespace core
