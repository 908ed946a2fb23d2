// tarvo_k7_ctl: the cable's job without a window, for scripts and remote shells.
#include "CableCommands.h"
#include "Doctor.h"
#include "Interruption.h"
#include "Options.h"
#include "Trace.h"

#include <iostream>

int main(int argc, char* argv[])
{
    int status = 0;
    const std::optional<ctl::Invocation> invocation = ctl::parseCommandLine(argc, argv, status);
    if (!invocation)
        return status;

    if (!invocation->trace.empty() &&
        !core::startTraceFile(invocation->trace, "tarvo_k7_ctl " TARVO_VERSION " " + ctl::commandText(*invocation))) {
        std::cerr << "tarvo_k7_ctl: cannot write the trace " << invocation->trace << std::endl;
        return ctl::exitStatus(ctl::Outcome::Usage);
    }
    if (invocation->command == ctl::Command::Doctor) {
        const ctl::DoctorReport report = ctl::runDoctor(*invocation);
        invocation->json ? ctl::writeDoctorJson(report, std::cout) : ctl::writeDoctorText(report, std::cout);
        return ctl::exitStatus(report.outcome);
    }
    ctl::catchInterruptions();
    const ctl::Report report = ctl::runCommand(*invocation, std::cerr);
    if (invocation->json)
        ctl::writeJson(report, std::cout);
    else
        ctl::writeText(report, std::cout, std::cerr);
    if (ctl::interruptionStatus())
        std::cerr << ctl::interruptionMessage(report) << std::endl;
    status = ctl::exitStatusOf(report);
    ctl::interruptionHandled();
    return status;
}
