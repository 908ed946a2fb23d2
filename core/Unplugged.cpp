/*
 * Rejects runs that never opened a port before it consults the port list.
 */
#include "Unplugged.h"

#include "PortList.h"

namespace core {

bool unpluggedDuring(const CableRun& run, bool portLost, bool listedWhenChosen)
{
    return run.opened && (portLost || (listedWhenChosen && !isPresentUsbSerialPort(run.port)));
}

}  // namespace core
