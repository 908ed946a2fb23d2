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
    case Outcome::Unconfirmed:
        return "unconfirmed";
    case Outcome::OutputFailed:
        return "output-failed";
    case Outcome::NotDelivered:
        return "not-delivered";
    case Outcome::StillOn:
        return "still-on";
    case Outcome::AboveSetting:
        return "above-setting";
    }
    return {};
}

}  // namespace ctl
