// tarvo_k7_ctl: the cable's job without a window, for scripts and remote shells.
#include "CableCommands.h"
#include "Interruption.h"
#include "Options.h"

#include <iostream>

int main(int argc, char* argv[])
{
    int status = 0;
    const std::optional<ctl::Invocation> invocation = ctl::parseCommandLine(argc, argv, status);
    if (!invocation)
        return status;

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
