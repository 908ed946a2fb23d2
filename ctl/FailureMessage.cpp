#include "FailureMessage.h"

#include "OpenFailure.h"

namespace ctl {

namespace {

constexpr const char* doctorHint = " tarvo_k7_ctl doctor tells more.";

std::string openFailureMessage(const FailureFacts& facts)
{
    const std::string& port = facts.run.port;
    if (!facts.openFailure)
        return facts.openFailureText;
    const SerialError& failure = *facts.openFailure;
    switch (failure.cause) {
    case SerialFault::InUse:
#ifdef _WIN32
        // Windows answers the same for a port that this user may not open.
        return port + " is in use by another program, or you may not open it: close the program that uses it, "
                      "then run the command again.";
#else
        return port + " is in use by another program: close it, then run the command again." +
               (failure.holders.empty() ? std::string() : " " + failure.holders) + doctorHint;
#endif
    case SerialFault::PermissionDenied:
        return "You may not open " + port + ". " + core::permissionFix(SerialPort::devicePathFor(port)) + doctorHint;
    case SerialFault::NotFound:
        return port + " is not there: plug the cable in, or see tarvo_k7_ctl list for the ports present.";
    default:
        return facts.openFailureText;
    }
}

}  // namespace

std::string failureMessage(const FailureFacts& facts)
{
    const core::CableRun& run = facts.run;
    if (!run.opened)
        return openFailureMessage(facts);
    if (!facts.stopReason.empty())
        return facts.stopReason;
    if (!run.identified)
        return "No TARVO K7 answered on " + run.port +
               ": check that this is the cable's port (tarvo_k7_ctl list), or name another with --port.";
    return "The TARVO K7 cable on " + run.port +
           " answered, but its supply status could not be read. Check its connection, then try again.";
}

std::string unpluggedMessage(const std::string& port)
{
    return "The cable on " + port + " was unplugged while the command ran: plug it in again, then run "
           "tarvo_k7_ctl status.";
}

}  // namespace ctl
