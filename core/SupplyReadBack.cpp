#include "SupplyReadBack.h"

#include "SupplyStatus.h"

namespace core {

void sendSupplyCommand(CommandChannel& channel, CableRun& run, const std::string& command)
{
    channel.send(command);
    run.supplyCommandSent = true;
    run.supplyUnconfirmed = true;
}

bool readSupplyBack(CommandChannel& channel, CableRun& run)
{
    const bool read = readSupplyStatus(channel, run.powerState, run.voltageText);
    if (read)
        run.supplyUnconfirmed = false;
    return read;
}

}  // namespace core
