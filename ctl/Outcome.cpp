#include "Outcome.h"

namespace ctl {

std::string outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Ready:
        return "ready";
    case Outcome::NotReady:
        return "not-ready";
    case Outcome::Usage:
        return "usage";
    case Outcome::NotDetected:
        return "not-detected";
    case Outcome::PortError:
        return "port-error";
    }
    return {};
}

}  // namespace ctl
