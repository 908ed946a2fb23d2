// tarvo_k7_ctl: the cable's job without a window, for scripts and remote shells.
#include "CableCommands.h"
#include "ClosedPipes.h"
#include "Doctor.h"
#include "Interruption.h"
#include "Options.h"
#include "StandardDescriptors.h"
#include "TerminationSignals.h"
#include "Text.h"
#include "Trace.h"

#include <cerrno>
#include <cstring>
#include <iostream>

namespace {

// A result that did not reach standard output (a full disk, a closed pipe) is a failure:
// a script must not take the exit status of a command whose answer it never got.
int checkedOutput(int status)
{
    std::cout.flush();
    if (std::cout)
        return status;
    const int failure = errno;
    std::cerr << "tarvo_k7_ctl: the result could not be written to standard output ("
              << std::strerror(failure) << ")" << std::endl;
    return ctl::exitStatus(ctl::Outcome::OutputFailed);
}

}  // namespace

int main(int argc, char* argv[])
{
    // Before anything is opened: the port must never take standard error's number.
    core::openClosedStandardDescriptors();
    // A reader that goes away (standard output, standard error, a trace's FIFO) costs its
    // output, never the command: a supply switched on is seen through to its end.
    core::keepRunningOnClosedPipes();
    const ctl::CommandLine line = ctl::parseCommandLine(argc, argv);
    if (!line.usageError.empty()) {
        std::cerr << ctl::terminalSafe(ctl::usageLine(line.usageError)) << std::endl;
        if (line.json)
            ctl::writeJson(ctl::usageReport(line.usageError), std::cout);
        return checkedOutput(line.exitCode);
    }
    if (!line.invocation)
        return checkedOutput(line.exitCode);  // --help, --version
    const ctl::Invocation& invocation = *line.invocation;

    if (!invocation.trace.empty()) {
        const std::string heading = "tarvo_k7_ctl " TARVO_VERSION " " + ctl::commandText(invocation);
        const std::string problem = core::startTraceFile(invocation.trace, "tarvo_k7_ctl", heading);
        if (!problem.empty()) {
            const std::string said = "tarvo_k7_ctl: cannot write the trace " + invocation.trace + " (" + problem + ")";
            std::cerr << ctl::terminalSafe(said) << std::endl;
            return ctl::exitStatus(ctl::Outcome::Usage);
        }
    }
    if (invocation.command == ctl::Command::Doctor) {
        const ctl::DoctorReport report = ctl::runDoctor(invocation);
        invocation.json ? ctl::writeDoctorJson(report, std::cout) : ctl::writeDoctorText(report, std::cout);
        const int status = checkedOutput(ctl::exitStatus(report.outcome));
        core::endTrace(report.verdict, status);
        return status;
    }
    ctl::catchInterruptions();
    const ctl::Report report = ctl::runCommand(invocation, std::cerr);
    if (invocation.json)
        ctl::writeJson(report, std::cout);
    else
        ctl::writeText(report, std::cout, std::cerr);
    if (core::terminationExitStatus())
        std::cerr << ctl::terminalSafe(ctl::interruptionMessage(report)) << std::endl;
    const int status = checkedOutput(ctl::exitStatusOf(report));
    // What the user read: the verdict, or for a failure that has none what went wrong.
    core::endTrace(report.verdict.empty() ? report.error : report.verdict, status);
    core::terminationHandled();
    return status;
}
