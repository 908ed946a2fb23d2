#include "FailureLine.h"

namespace window {

namespace {
// What stopped the operation, in the user's words.
std::string stopWordsOf(const std::string& port, const std::exception_ptr& failure)
{
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const serial::SerialError& error) {
        return core::talkFailedWords(port, error.what());
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
    }
    return "Unexpected failure";
}

std::string boxTextOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
    }
    return "Unexpected failure";
}
}  // namespace

std::string failureLine(const core::RunFailure& failure)
{
    std::string line = core::failureWords(failure);
    if (!line.empty() && line.back() != '.')
        line += '.';
    return line;
}

RunEnd runEndOf(const RunFacts& facts)
{
    RunEnd end;
    const core::CableRun& run = facts.run;
    const bool failed = facts.failure != nullptr;
    if (run.detected && !failed)
        return end;
    const std::string stopWords = stopWordsOf(run.port, facts.failure);
    core::RunFailure cause = core::failureOf(run, facts.openFailure, facts.openFailureText, stopWords);
    // Pulled out while the port was open: that is what the user needs to know. A port
    // that failed under the run, or a send that could not go out, then only echoes the
    // unplug (Windows: "Read error (Error: 109)", "Error while sending byte on serial
    // port"), so no box comes up for it, as none comes up where the read just stops.
    const bool unplugged = run.opened && facts.portGone;
    if (unplugged)
        cause = {core::FailureCause::Unplugged, run.port, {}};
    end.causeLine = failureLine(cause);
    if (failed && !unplugged)
        end.errorBoxText = boxTextOf(facts.failure);
    return end;
}

}  // namespace window
