// One watch on the device node of each listed port (serial::DeviceNodeWatch), kept from the
// listing that first shows the port for as long as the listings show it, so that an
// operation's open may rest on the watch's vouch instead of a new look for other holders.
// A watch that was lost (the node went or was replaced: a replug under the same name) is
// made anew when an operation takes it.
//
// Safe to use from any thread: the listing may follow the ports on one thread while an
// operation takes its port's watch on another.
//
//   watches.follow(core::presentUsbSerialPorts());  // at every listing
//   comm.nodeWatch = watches.of("ttyUSB0");          // before the operation opens it
#pragma once

#include "DeviceNodeWatch.h"
#include "PortEntry.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace core {

class PortNodeWatches {
public:
    // Keeps the watches of the ports `listed` shows, makes those it lacks, drops the others.
    void follow(const std::vector<ports::PortEntry>& listed);
    // The watch on the port's node; none for a port the last listing did not show. An open
    // that holds it keeps it alive after a listing dropped it.
    std::shared_ptr<serial::DeviceNodeWatch> of(const std::string& portName);

private:
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<serial::DeviceNodeWatch>> m_watches;  // by port name
};

}  // namespace core
