#include "Doctor.h"

#include "Activation.h"
#include "BlockingChannel.h"
#include "CableProtocol.h"
#include "CommandChannel.h"
#include "GuidanceTexts.h"
#include "PortChoice.h"
#include "PortList.h"

namespace ctl {

namespace {

// Asks the cable on a free port who it is ("mI", "mV"), with DTR held off, and nothing more.
void probe(DoctorEntry& entry)
{
    core::Progress quiet;
    core::BlockingChannel cable(quiet);
    core::CommandChannel& channel = cable.channel;
    core::CableRun run;
    entry.probed = true;
    try {
        if (channel.open(entry.device.port, CableProtocol::baudRate)) {
            channel.clearDtr();
            core::identifyCable(channel, run);
        }
    } catch (const serial::SerialError&) {
        run.identified = false;
    }
    channel.close();
    if (run.identified) {
        entry.identity = run.identity;
        entry.version = core::versionText(run.version);
    }
}

std::string verdictOf(const DoctorReport& report)
{
    std::string ready;
    for (const DoctorEntry& entry : report.entries) {
        if (entry.ready)
            ready += (ready.empty() ? "" : ", ") + entry.device.port;
    }
    if (!ready.empty())
        return "Ready to use: " + ready + ".";
    if (!report.port.empty() && report.entries.empty() && core::serialPortPresent(report.port))
        return report.port + " is a serial port, but not on USB: the TARVO K7 cable shows up as a USB serial "
                             "port (see tarvo_k7_ctl list).";
    if (!report.port.empty() && report.entries.empty())
        return "No USB serial port " + report.port + " is present.";
    if (report.entries.empty())
        return "No USB serial adapter is plugged in: plug the TARVO K7 cable into a USB port.";
    return "Something stands in the way of every USB serial port: see the fixes above.";
}

}  // namespace

DoctorReport runDoctor(const Invocation& invocation)
{
    DoctorReport report;
    report.port = invocation.port.empty() ? std::string() : barePortName(invocation.port);
    const diagnosis::MachineFacts machine = diagnosis::lookAtMachine();
    for (const diagnosis::UsbSerialDevice& device : machine.devices) {
        if (!report.port.empty() && device.port != report.port)
            continue;
        DoctorEntry entry;
        entry.device = device;
        entry.findings = diagnosis::findingsFor(device, machine);
        entry.ready = diagnosis::portReady(device, entry.findings);
        if (invocation.probe && entry.ready)
            probe(entry);
        report.entries.push_back(std::move(entry));
    }
    report.verdict = verdictOf(report);
    const bool anyReady = report.verdict.rfind("Ready", 0) == 0;
    report.outcome = anyReady ? Outcome::Ready : Outcome::NotReady;
    return report;
}

}  // namespace ctl
