#include "FailureMessage.h"

#include "OpenFailure.h"
#include "SerialPort.h"

namespace ctl {

namespace {
constexpr const char* doctorHint = " tarvo_k7_ctl doctor tells more.";
}  // namespace

// The words of the cause, as the window says them too, then what to do here.
std::string failureMessage(const core::RunFailure& failure, core::RunRaised raised)
{
    const std::string words = core::failureWords(failure);
    switch (failure.cause) {
    case core::FailureCause::PortInUse:
#ifdef _WIN32
        return words + ": close the program that uses it, then run the command again.";
#else
        return words + ": close it, then run the command again." +
               (failure.detail.empty() ? std::string() : " " + failure.detail) + doctorHint;
#endif
    case core::FailureCause::NoPermission:
        return words + ". " + core::permissionFix(serial::SerialPort::devicePathFor(failure.port)) + doctorHint;
    case core::FailureCause::PortNotThere:
        return words + ": plug the cable in, or see tarvo_k7_ctl list for the ports present.";
    case core::FailureCause::PortRefused:
        return words;
    case core::FailureCause::Stopped:
        // The port failed under the run: the cable may be loose.
        return raised == core::RunRaised::PortFault ? words + ". Check the cable, then try again." : words;
    case core::FailureCause::NoAnswer:
        return words + ": check that this is the cable's port (tarvo_k7_ctl list), or name another with --port.";
    case core::FailureCause::StatusUnread:
    case core::FailureCause::WrongReply:
        return words + ". Check its connection, then try again.";
    case core::FailureCause::Unplugged:
        break;
    }
    return unpluggedMessage(failure.port);
}

std::string unpluggedMessage(const std::string& port)
{
    return core::failureWords({core::FailureCause::Unplugged, port, {}}) +
           " while the command ran: plug it in again, then run tarvo_k7_ctl status.";
}

}  // namespace ctl
