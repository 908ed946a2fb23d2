/*
 * Sorts a failed run into one cause by how far it got, then words that cause. failureOf takes the
 * first check that fits, so their order decides which cause wins when several hold. failureWords
 * uses the detail as the whole text for some causes and as the end of a sentence for others, so a
 * detail must suit its cause.
 */
#include "RunFailure.h"

namespace core {

namespace {
RunFailure openFailureOf(const CableRun& run, const std::optional<serial::SerialError>& openFailure,
                         const std::string& openFailureText)
{
    // The fallback when there is no SerialError, or one such as RateRefused that has no cause of
    // its own here; the ready-made open text then carries the explanation.
    RunFailure failure{FailureCause::PortRefused, run.port, openFailureText};
    if (!openFailure)
        return failure;
    switch (openFailure->cause) {
    case serial::SerialFault::InUse:
        return {FailureCause::PortInUse, run.port, openFailure->holders};
    case serial::SerialFault::PermissionDenied:
        return {FailureCause::NoPermission, run.port, {}};
    case serial::SerialFault::NotFound:
        return {FailureCause::PortNotThere, run.port, {}};
    default:
        return failure;
    }
}
}  // namespace

RunFailure failureOf(const CableRun& run, const std::optional<serial::SerialError>& openFailure,
                     const std::string& openFailureText, const std::string& stopReason)
{
    // Comes first because a port that never opened has no identity either and would otherwise end
    // up as NoAnswer.
    if (!run.opened)
        return openFailureOf(run, openFailure, openFailureText);
    // A stop outranks a wrong reply recorded in the same run.
    if (!stopReason.empty())
        return {FailureCause::Stopped, run.port, stopReason};
    // "mI" answered as a TARVO K7: a reply after it was wrong, not "no TARVO K7".
    if (!run.identity.empty() && !run.wrongReply.empty())
        return {FailureCause::WrongReply, run.port, run.wrongReply};
    if (!run.identified)
        return {FailureCause::NoAnswer, run.port, {}};
    return {FailureCause::StatusUnread, run.port, {}};
}

std::string failureWords(const RunFailure& failure)
{
    const std::string& port = failure.port;
    switch (failure.cause) {
    case FailureCause::PortInUse:
#ifdef _WIN32
        // Windows answers the same for a port that this user may not open.
        return port + " is in use by another program, or you may not open it";
#else
        return port + " is in use by another program";
#endif
    case FailureCause::NoPermission:
        return "You may not open " + port;
    case FailureCause::PortNotThere:
        return port + " is not there";
    case FailureCause::PortRefused:
    case FailureCause::Stopped:
        return failure.detail;
    case FailureCause::NoAnswer:
        return "No TARVO K7 answered on " + port;
    case FailureCause::StatusUnread:
        return "The TARVO K7 cable on " + port + " answered, but its supply status could not be read";
    case FailureCause::WrongReply:
        return "The TARVO K7 cable on " + port + " answered, but " + failure.detail;
    case FailureCause::Unplugged:
        return "The cable on " + port + " was unplugged";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return failure.detail;
}

std::string talkFailedWords(const std::string& port, const std::string& portError)
{
    const std::size_t first = portError.find_first_not_of(' ');
    // Text of blanks alone gives npos, and substr would throw on it. For " Error 5 " first is 1
    // and the last non-blank is 7, so 7 characters are kept: "Error 5".
    const std::string trimmed =
        first == std::string::npos ? std::string() : portError.substr(first, portError.find_last_not_of(' ') - first + 1);
    return "Talking to the cable on " + port + " failed (" + trimmed + ")";
}

}  // namespace core
