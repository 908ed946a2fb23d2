#include "Report.h"

#include "GuidanceTexts.h"
#include "PortList.h"
#include "TerminationSignals.h"
#include "Text.h"

#include <nlohmann/json.hpp>

namespace ctl {

namespace {

bool failed(const Report& report)
{
    return isFailure(report.outcome.value_or(Outcome::Ready));
}

// The supply as the run left it (core::RunMeaning) is said when the run reached its result
// (a read-back other than asked is a failure that this read shows), or when the read came
// back after the run's last supply command and what failed came after it (the DSR line, say).
bool supplyReadingStands(const Report& report)
{
    if (!report.run || !report.meaning || report.stopped || !report.meaning->reading)
        return false;
    if (!failed(report) || isReadBackOtherThanAsked(*report.outcome))
        return report.run->detected;
    return report.run->supplyCommandSent;
}

// The supply as the last good status read found it; none when the run holds no good
// reading that stands.
std::optional<core::SupplyReading> supplyFound(const Report& report)
{
    if (!supplyReadingStands(report))
        return std::nullopt;
    return report.meaning->reading;
}

// "ON" or "OFF", as the report gives the supply's state.
std::optional<std::string> supplyStateWord(const Report& report)
{
    if (const auto supply = supplyFound(report))
        return core::supplyStateWord(supply->state);
    return std::nullopt;
}

std::optional<double> measuredVolts(const Report& report)
{
    if (const auto supply = supplyFound(report))
        return supply->volts;
    return std::nullopt;
}

// Why a command failed (exit status 2 and above): what went wrong, else what the user
// was told. Empty for an outcome that is no failure.
std::string failureReason(const Report& report)
{
    if (!failed(report))
        return report.error;
    for (const std::string* reason : {&report.error, &report.detail, &report.verdict}) {
        if (!reason->empty())
            return *reason;
    }
    return outcomeName(report.outcome.value_or(Outcome::Ready));
}

// What `error` holds: why the command failed; after an interruption also what it left.
std::string errorText(const Report& report)
{
    const std::string reason = failureReason(report);
    if (!core::terminationExitStatus())
        return reason;
    return (reason.empty() ? reason : reason + "\n") + interruptionMessage(report);
}

// "ttyUSB0: USBRV60 V1.02, Power ON, 10.4V, link Connected", as the status bar has it.
std::string statusLine(const Report& report)
{
    const core::CableRun& run = *report.run;
    std::string line = report.port + ": " + run.identity + " " + core::versionText(run.version);
    if (const auto supply = supplyFound(report))
        line += ", " + core::powerText(supply->state) + ", " + core::voltsText(supply->volts);
    if (run.dsr)
        line += ", link " + core::linkText(*run.dsr);
    return line;
}

template <class T>
nlohmann::ordered_json orNull(const std::optional<T>& value)
{
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json textOrNull(const std::string& text)
{
    return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

// The window's text as a script reads it: no leading blank, "\n" between its lines.
std::string plainVerdict(const std::string& verdict)
{
    return withoutLeadingBlanks(plainLines(verdict));
}

// A prototype cable gives no firmware version.
bool isPrototype(const core::CableRun& run)
{
    return !run.version;
}

}  // namespace

Report usageReport(const std::string& usageError)
{
    Report report;
    report.outcome = Outcome::Usage;
    report.error = usageError;
    return report;
}

int exitStatusOf(const Report& report)
{
    if (const int interrupted = core::terminationExitStatus())
        return interrupted;
    // Only an interruption before anything ran leaves no outcome: never end with 0 then.
    return exitStatus(report.outcome.value_or(Outcome::PortError));
}

// Device texts (port descriptions, the cable's replies) reach the terminal only as text:
// a port's line and the status line hold them whole; the program's texts of several lines
// hold them made safe where they were put in.
void writeText(const Report& report, std::ostream& out, std::ostream& err)
{
    // A failure's own message takes the verdict's place: the window's text for it would
    // only send the user to another port.
    const bool errorIsTheAnswer = failed(report) && !report.error.empty();
    for (const ports::PortEntry& entry : report.ports)
        out << terminalSafe(ports::entryLine(entry)) << '\n';
    const std::string& answer = errorIsTheAnswer ? report.error : report.verdict;
    if (!answer.empty())
        out << terminalSafeLines(plainLines(answer)) << '\n';
    if (!report.detail.empty())
        out << terminalSafeLines(report.detail) << '\n';
    out.flush();
    if (!report.error.empty() && !errorIsTheAnswer)
        err << terminalSafeLines(report.error) << '\n';
    if (report.run && report.run->identified)
        err << terminalSafe(statusLine(report)) << '\n';
    err.flush();
}

void writeJson(const Report& report, std::ostream& out)
{
    const bool identified = report.run && report.run->identified;
    const bool prototype = identified && isPrototype(*report.run);
    nlohmann::ordered_json object;
    object["command"] = textOrNull(report.command);
    object["setting"] = orNull(report.setting);
    object["port"] = textOrNull(report.port);
    object["ports"] = nullptr;
    if (report.command == "list") {
        object["ports"] = nlohmann::ordered_json::array();
        for (const ports::PortEntry& entry : report.ports)
            object["ports"].push_back({{"port", entry.name}, {"entry", ports::entryLine(entry)}});
    }
    object["identity"] = identified ? nlohmann::ordered_json(report.run->identity) : nullptr;
    object["version"] = identified && !prototype ? nlohmann::ordered_json(*report.run->version) : nullptr;
    object["prototype"] = identified ? nlohmann::ordered_json(prototype) : nullptr;
    object["supply"] = orNull(supplyStateWord(report));
    object["voltage"] = orNull(measuredVolts(report));
    object["dsr"] = report.run ? orNull(report.run->dsr) : nullptr;
    object["verdict"] = textOrNull(plainVerdict(report.verdict));
    object["verdict_code"] = report.cableVerdict ? nlohmann::ordered_json(core::verdictCode(*report.cableVerdict))
                                                 : nlohmann::ordered_json(nullptr);
    object["outcome"] = report.outcome ? nlohmann::ordered_json(outcomeName(*report.outcome)) : nullptr;
    object["exit_status"] = exitStatusOf(report);
    object["error"] = textOrNull(plainVerdict(errorText(report)));
    object["interrupted"] = core::terminationExitStatus() ? nlohmann::ordered_json(core::terminationName())
                                                          : nlohmann::ordered_json(nullptr);
    // Port descriptions come from the system and need not be UTF-8.
    out << jsonSafe(object.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) << std::endl;
}

std::string interruptionMessage(const Report& report)
{
    std::string message = "Interrupted by " + core::terminationName() + ": ";
    if (!report.run)
        return message + "nothing was sent to the cable.";
    const core::CableRun& run = *report.run;
    if (!run.opened)
        return message + "the port did not open; nothing was sent to the cable.";
    if (report.stopped)
        return message + "the command stopped before it sent any supply command, and the port is closed; "
                         "the supply was not switched.";
    message += "the command ran to its end and the port is closed; ";
    if (!run.identified)
        return message + "no TARVO K7 answered, so no supply command was sent.";
    if (const auto supply = supplyFound(report)) {
        message += "the supply is left " + core::supplyStateWord(supply->state);
        return message + (supply->on() ? ", " + core::voltsText(supply->volts) + " on pin 9." : ".");
    }
    return message + "the supply's state is unknown: its status could not be read back.";
}

}  // namespace ctl
