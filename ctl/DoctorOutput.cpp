// The doctor's report as text (a block per device, then the verdict) or as one JSON object.
#include "Doctor.h"
#include "Text.h"

#include <nlohmann/json.hpp>

namespace ctl {

namespace {

// "blocks" stands in the way, "fix" is worth doing, "ok" needs nothing.
std::string markOf(const diagnosis::Finding& finding)
{
    if (finding.blocks)
        return "blocks";
    return finding.fix.empty() ? "ok    " : "fix   ";
}

std::string cableText(const DoctorEntry& entry)
{
    if (entry.identity.empty())
        return "no TARVO K7 answered on " + entry.device.port + ".";
    return entry.identity + " " + entry.version + " answered on " + entry.device.port + ".";
}

nlohmann::ordered_json textOrNull(const std::string& text)
{
    return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

}  // namespace

// Product strings, holders' names and the cable's replies are shown safely: every line
// goes out through terminalSafe.
void writeDoctorText(const DoctorReport& report, std::ostream& out)
{
    const auto line = [&out](const std::string& text) { out << terminalSafe(text) << '\n'; };
    for (const DoctorEntry& entry : report.entries) {
        line(diagnosis::headingOf(entry.device));
        for (const diagnosis::Finding& finding : entry.findings) {
            line("  " + markOf(finding) + "  " + finding.text);
            if (!finding.fix.empty())
                line("          " + finding.fix);
        }
        if (entry.probed)
            line("  cable   " + cableText(entry));
        out << '\n';
    }
    line(report.verdict);
    out.flush();
}

void writeDoctorJson(const DoctorReport& report, std::ostream& out)
{
    nlohmann::ordered_json devices = nlohmann::ordered_json::array();
    for (const DoctorEntry& entry : report.entries) {
        const diagnosis::UsbSerialDevice& device = entry.device;
        nlohmann::ordered_json findings = nlohmann::ordered_json::array();
        for (const diagnosis::Finding& finding : entry.findings)
            findings.push_back({{"blocks", finding.blocks}, {"text", finding.text}, {"fix", textOrNull(finding.fix)}});
        nlohmann::ordered_json holders = nlohmann::ordered_json::array();
        for (const diagnosis::Process& holder : device.holders)
            holders.push_back({{"pid", holder.pid}, {"name", holder.name}});
        nlohmann::ordered_json object;
        object["port"] = textOrNull(device.port);
        object["usb"] = {{"location", device.location},   {"vendor_id", device.vendorId},
                         {"product_id", device.productId}, {"manufacturer", textOrNull(device.manufacturer)},
                         {"product", textOrNull(device.product)}};
        object["driver"] = textOrNull(device.driver);
        object["claimed_through_usbfs"] = device.claimedThroughUsbfs;
        object["holders"] = holders;
        object["ready"] = entry.ready;
        object["findings"] = findings;
        object["cable"] = entry.identity.empty() ? nlohmann::ordered_json(nullptr)
                                                 : nlohmann::ordered_json({{"identity", entry.identity},
                                                                           {"version", entry.version}});
        devices.push_back(object);
    }
    nlohmann::ordered_json object;
    object["command"] = "doctor";
    object["port"] = textOrNull(report.port);
    object["devices"] = devices;
    object["verdict"] = report.verdict;
    object["outcome"] = outcomeName(report.outcome);
    object["exit_status"] = exitStatus(report.outcome);
    // JSON carries device strings and names as they came, in its own escapes; what is not
    // UTF-8 is replaced.
    out << jsonSafe(object.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) << std::endl;
}

}  // namespace ctl
