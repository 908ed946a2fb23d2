#include "Report.h"

#include "GuidanceTexts.h"
#include "Interruption.h"
#include "PortList.h"
#include "SupplyStatus.h"
#include "Text.h"

#include <nlohmann/json.hpp>

namespace ctl {

namespace {

// The supply as the last good status read found it: "ON" or "OFF".
std::optional<std::string> supplyState(const Report& report)
{
    if (!report.run || !report.run->detected)
        return std::nullopt;
    return withoutLeadingBlanks(report.run->powerState);
}

std::optional<double> measuredVolts(const Report& report)
{
    if (!report.run || !report.run->detected)
        return std::nullopt;
    return core::measuredVolts(report.run->voltageText);
}

// "ttyUSB0: USBRV60 V1.02, Power ON, 10.4V, link Connected", as the status bar has it.
std::string statusLine(const Report& report)
{
    const core::CableRun& run = *report.run;
    std::string line = report.port + ": " + run.identity + " " + run.version;
    if (const auto state = supplyState(report))
        line += ", " + core::powerText(*state) + ", " + withoutLeadingBlanks(run.voltageText);
    if (run.dsr)
        line += ", link " + core::linkText(*run.dsr);
    return line;
}

template <class T>
nlohmann::ordered_json orNull(const std::optional<T>& value)
{
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

int exitStatusOf(const Report& report)
{
    if (const int interrupted = interruptionStatus())
        return interrupted;
    return exitStatus(report.outcome.value_or(Outcome::Ready));
}

void writeText(const Report& report, std::ostream& out, std::ostream& err)
{
    for (const std::string& entry : report.ports)
        out << entry << '\n';
    if (!report.verdict.empty())
        out << plainLines(report.verdict) << '\n';
    out.flush();
    if (!report.detail.empty())
        err << report.detail << '\n';
    if (!report.error.empty())
        err << report.error << '\n';
    if (report.run && report.run->identified)
        err << statusLine(report) << '\n';
    err.flush();
}

void writeJson(const Report& report, std::ostream& out)
{
    const bool identified = report.run && report.run->identified;
    nlohmann::ordered_json object;
    object["command"] = report.command;
    object["port"] = report.port.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(report.port);
    if (report.command == "list") {
        object["ports"] = nlohmann::ordered_json::array();
        for (const std::string& entry : report.ports)
            object["ports"].push_back({{"port", core::portNameOf(entry)}, {"entry", entry}});
    }
    object["identity"] = identified ? nlohmann::ordered_json(report.run->identity) : nullptr;
    object["version"] = identified ? nlohmann::ordered_json(report.run->version) : nullptr;
    object["supply"] = orNull(supplyState(report));
    object["voltage"] = orNull(measuredVolts(report));
    object["dsr"] = report.run ? orNull(report.run->dsr) : nullptr;
    object["verdict"] = report.verdict;
    object["outcome"] = report.outcome ? nlohmann::ordered_json(outcomeName(*report.outcome)) : nullptr;
    object["exit_status"] = exitStatusOf(report);
    object["error"] = report.error.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(report.error);
    object["interrupted"] =
        interruptionStatus() ? nlohmann::ordered_json(interruptionName()) : nlohmann::ordered_json(nullptr);
    // Port descriptions come from the system and need not be UTF-8.
    out << object.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << std::endl;
}

std::string interruptionMessage(const Report& report)
{
    std::string message = "Interrupted by " + interruptionName() + ": ";
    if (!report.run)
        return message + "nothing was sent to the cable.";
    const core::CableRun& run = *report.run;
    if (!run.opened)
        return message + "the port did not open; nothing was sent to the cable.";
    message += "the command ran to its end and the port is closed; ";
    if (!run.identified)
        return message + "no TARVO K7 answered, so no supply command was sent.";
    if (const auto state = supplyState(report)) {
        message += "the supply is left " + *state;
        return message + (*state == "ON" ? ", " + withoutLeadingBlanks(run.voltageText) + " on pin 9." : ".");
    }
    return message + "the supply's state is unknown: its status could not be read back.";
}

}  // namespace ctl
