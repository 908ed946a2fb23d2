#include "OpenFailure.h"

namespace core {

std::string openFailureMessage(const ECommError& failure, const std::string& portName, int baudRate)
{
    switch (failure.ErrorCode) {
    case 2:
        return "Serial port " + portName + " not available (maybe removed)...";
    case 5:
        return "Serial port " + portName + " not available (maybe in used)...";
    case 87:
        return "Serial port " + portName + " is not able to communicate at " + std::to_string(baudRate) + " bauds...";
    default:
        return failure.what();
    }
}

}  // namespace core
