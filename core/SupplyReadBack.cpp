#include "SupplyReadBack.h"

#include "SupplyStatus.h"

namespace core {

void sendSupplyCommand(CommandChannel& channel, CableRun& run, const SupplyCommand& command)
{
    channel.send(command.command);
    // The channel took it for one that changes the supply too (changesTheSupply).
    run.supplyCommandSent = true;
    run.supplyUnconfirmed = true;
    channel.pause(command.pauseMs);
}

bool readSupplyBack(CommandChannel& channel, CableRun& run)
{
    const bool read = readSupplyStatus(channel, run.powerState, run.voltageText);
    if (read)
        run.supplyUnconfirmed = false;
    return read;
}

}  // namespace core
