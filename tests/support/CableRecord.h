// What a simulated cable on a port has received, as the suites check it.
#pragma once

#include "CableOnPort.h"

#include <QStringList>

namespace cablerecord {

inline QStringList commands(const sim::CableOnPort& port)
{
    QStringList texts;
    for (const std::string& command : port.commands())
        texts << QString::fromStdString(command);
    return texts;
}

// True when DTR was off as each command arrived.
inline bool dtrOffForEveryCommand(const sim::CableOnPort& port)
{
    for (const sim::ReceivedCommand& command : port.received()) {
        if (command.dtrOn)
            return false;
    }
    return true;
}

}  // namespace cablerecord
