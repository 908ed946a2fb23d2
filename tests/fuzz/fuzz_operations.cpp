// Fuzz target over the cable operations and tarvo_k7_ctl's report: the core's Activate,
// status read and supply commands run through the real command channel against a line
// whose replies, delays, DSR and failures come from the input (MemoryLine), on a clock of
// the line's own. Then the report is written as text and as JSON, as the program does.
// Whatever the cable sends and whenever it sends it:
//   - nothing escapes as an exception, and the port is closed at the end;
//   - JSON is one object; a failure (exit status 2 and above) fills "error", beside no
//     verdict that sends the user to another port; only status and activate give a
//     "verdict_code";
//   - text mode puts no control character of the device on the terminal;
//   - "status" sends no supply command, and a supply command that reached the cable is
//     never reported as "cable not detected";
//   - a supply command is "ready" only with the supply read back as asked: off after stop
//     and off, on from the setting's threshold up to the next one's after a voltage, off or
//     on at 4.0 V or more after reset and store-default.
#include "CableCommands.h"
#include "ConsoleProgress.h"
#include "MemoryLine.h"
#include "Waiting.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <sstream>

namespace {

// Waits on the line's clock: until the bytes are there or the time is spent.
class LineWaiting : public core::Waiting {
public:
    explicit LineWaiting(MemoryLine& line) : m_line(line) {}

    void forInput(int timeMs, int count) override
    {
        const double deadline = m_line.nowMs + timeMs;
        if (count > 0 && int(m_line.rx.size()) >= count) {
            const double complete = m_line.rx[std::size_t(count - 1)].first;
            if (complete <= deadline) {
                m_line.nowMs = std::max(m_line.nowMs, complete);
                return;
            }
        }
        m_line.nowMs = deadline;
    }
    bool forTxEmpty(int /*timeMs*/) override
    {
        // Now and then the output queue does not drain in time.
        return m_line.input.ConsumeIntegralInRange<int>(0, 63) != 63;
    }

private:
    MemoryLine& m_line;
};

bool isSupplyCommand(const std::string& command)
{
    return command.size() == 2 && command[0] == 'm' && command.find_first_of("IVAU", 1) == std::string::npos;
}

bool sentSupplyCommand(const std::string& written)
{
    for (std::size_t at = 0; at + 1 < written.size(); at += 2) {
        if (isSupplyCommand(written.substr(at, 2)))
            return true;
    }
    return false;
}

// Only line ends and printable text reach the terminal.
void checkTerminalText(const std::string& text)
{
    for (unsigned char c : text) {
        if ((c < 0x20 && c != '\n') || c == 0x7F)
            std::abort();
    }
}

// `opened`: the port opened at least once, so the DSR line may have been read.
void checkJson(const std::string& text, int exitStatus, bool opened, bool givesVerdict)
{
    const nlohmann::json object = nlohmann::json::parse(text, nullptr, false);
    if (object.is_discarded() || !object.is_object())
        std::abort();
    if (object.at("exit_status") != exitStatus)
        std::abort();
    if (exitStatus >= 2 && (!object.at("error").is_string() || object.at("error").get<std::string>().empty()))
        std::abort();
    const nlohmann::json& verdict = object.at("verdict");
    if (verdict.is_string() && verdict.get<std::string>().find("Try an other COM port") != std::string::npos)
        std::abort();
    if (!object.at("verdict_code").is_null() && (!givesVerdict || !object.at("verdict_code").is_string()))
        std::abort();
    if (!opened && !object.at("dsr").is_null())
        std::abort();
}

// The read-back a "ready" supply command reports, against the supply choice's thresholds.
void checkReadyReadBack(const std::string& text, const ctl::Invocation& invocation)
{
    static const double thresholds[] = {0.0, 4.0, 5.0, 5.2, 7.0, 9.0};
    const nlohmann::json object = nlohmann::json::parse(text);
    if (object.at("outcome") != "ready")
        return;
    if (!object.at("supply").is_string() || !object.at("voltage").is_number())
        std::abort();
    const bool on = object.at("supply") == "ON";
    const double volts = object.at("voltage").get<double>();
    const bool stop = invocation.command == ctl::Command::Off ||
                      (invocation.command == ctl::Command::Supply && invocation.supplyItem == 0);
    if (stop) {
        if (on)
            std::abort();
    } else if (invocation.command == ctl::Command::Supply) {
        const int item = invocation.supplyItem;
        if (!on || volts < thresholds[item] || (item < 5 && volts > thresholds[item + 1]))
            std::abort();
    } else if (on && volts < thresholds[1]) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    MemoryLine line(input);
    setMemoryLine(&line);

    ctl::Invocation invocation;
    static const ctl::Command commands[] = {ctl::Command::Status, ctl::Command::Activate, ctl::Command::Supply,
                                            ctl::Command::Reset,  ctl::Command::StoreDefault, ctl::Command::Off};
    invocation.command = input.PickValueInArray(commands);
    invocation.supplyItem = input.ConsumeIntegralInRange<int>(0, 5);

    std::ostringstream progressOut;
    ctl::ConsoleProgress progress(progressOut);
    LineWaiting waiting(line);
    ctl::Report report;
    {
        serial::SerialPort comm;
        core::CommandChannel channel(comm, waiting, progress);
        report = ctl::runOnChannel(invocation, "ttyUSB0", channel, progress);
        if (comm.isOpen() || line.open)
            std::abort();
    }
    const int exitStatus = ctl::exitStatusOf(report);

    if (invocation.command == ctl::Command::Status && sentSupplyCommand(line.written))
        std::abort();
    const bool supplyOperation = invocation.command != ctl::Command::Status && invocation.command != ctl::Command::Activate;
    if (supplyOperation && sentSupplyCommand(line.written) && report.outcome == ctl::Outcome::NotDetected)
        std::abort();

    std::ostringstream out, err, json;
    ctl::writeText(report, out, err);
    checkTerminalText(out.str());
    checkTerminalText(err.str());
    checkTerminalText(progressOut.str());
    ctl::writeJson(report, json);
    checkJson(json.str(), exitStatus, line.openCount > 0, !supplyOperation);
    if (supplyOperation)
        checkReadyReadBack(json.str(), invocation);
    setMemoryLine(nullptr);
    return 0;
}
