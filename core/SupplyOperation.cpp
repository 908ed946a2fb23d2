#include "SupplyOperation.h"

#include "Activation.h"
#include "CableProtocol.h"
#include "ScopeExit.h"
#include "SupplyReadBack.h"

namespace core {

void runSupplyCommand(CommandChannel& channel, const std::string& portName, const SupplyCommand& command,
                      CableRun& run, FirstIdentify first)
{
    ScopeExit closePort([&] { channel.close(); });
    run.port = portName;
    channel.open(portName, CableProtocol::baudRate);
    run.opened = channel.isOpen();
    if (run.opened) {
        channel.clearDtr();
        bool go = true;
        if (first == FirstIdentify::Yes) {
            const bool answered = identifyCable(channel, run);
            run.notOffered = answered && command.needsFirmwareVersion && !run.version;
            go = answered && !run.notOffered;
        }
        if (go) {
            sendSupplyCommand(channel, run, command);
            run.detected = readSupplyBack(channel, run);
        }
    }
    readLink(channel, run, command.reportsLink);
}

}  // namespace core
