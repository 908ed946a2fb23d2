/*
 * Sends a supply command and reads the status back, with run.supplyUnconfirmed set after the send
 * and cleared by a complete reading.
 */
#include "SupplyReadBack.h"

#include "SupplyStatus.h"

namespace core {

void sendSupplyCommand(CommandChannel& channel, CableRun& run, const SupplyCommand& command)
{
    channel.send(command.command, SupplyEffect::Changes);
    // Both are noted before the pause, so a pause that raises still leaves the supply unconfirmed.
    run.supplyCommandSent = true;
    run.supplyUnconfirmed = true;
    channel.pause(command.pauseMs);
}

bool readSupplyBack(CommandChannel& channel, CableRun& run)
{
    run.supply.reset();  // a read that raises leaves no reading from before it
    const StatusRead read = readSupplyStatus(channel);
    run.supply = read.reading();
    if (run.supply)
        run.supplyUnconfirmed = false;
    else
        run.wrongReply = read.wrongReply;
    return run.supply.has_value();
}

}  // namespace core
