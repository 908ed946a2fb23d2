// tarvo_k7_ctl doctor: what stands between the technician and the cable on each USB serial
// adapter, with the fix. Looks only; sends nothing to a port unless asked to probe.
#pragma once

#include "Findings.h"
#include "Invocation.h"
#include "Outcome.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace ctl {

struct DoctorEntry {
    diagnosis::UsbSerialDevice device;
    std::vector<diagnosis::Finding> findings;
    bool ready = false;
    bool probed = false;           // --probe asked the cable on this port
    std::string identity;          // what answered then: "USBRV60", empty for nothing
    std::string version;
};

struct DoctorReport {
    std::string port;  // as given to --port, or empty
    std::vector<DoctorEntry> entries;
    std::string verdict;
    Outcome outcome = Outcome::NotReady;
};

DoctorReport runDoctor(const Invocation& invocation);

void writeDoctorText(const DoctorReport& report, std::ostream& out);
void writeDoctorJson(const DoctorReport& report, std::ostream& out);

}  // namespace ctl
