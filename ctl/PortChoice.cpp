#include "PortChoice.h"

#include "GuidanceTexts.h"
#include "PortList.h"
#include "Text.h"

#include <algorithm>

namespace ctl {

std::string barePortName(const std::string& given)
{
    for (const std::string prefix : {"/dev/", "\\\\.\\"}) {
        if (given.size() > prefix.size() && given.compare(0, prefix.size(), prefix) == 0)
            return given.substr(prefix.size());
    }
    return given;
}

bool isListed(const std::string& port)
{
    return core::isPresentUsbSerialPort(port);
}

PortChoice choosePort(const std::string& requested)
{
    if (requested.empty())
        return chooseAmong(core::presentUsbSerialPorts());
    PortChoice choice;
    choice.port = barePortName(requested);
    choice.listed = isListed(choice.port);
    return choice;
}

PortChoice chooseAmong(const std::vector<ports::PortEntry>& listed)
{
    // An entry without a port name cannot be opened by name: it is no choice.
    std::vector<ports::PortEntry> present;
    for (const ports::PortEntry& entry : listed) {
        if (!entry.name.empty())
            present.push_back(entry);
    }
    PortChoice choice;
    if (present.size() == 1) {
        choice.port = present.front().name;
        choice.listed = true;
        return choice;
    }
    if (present.empty()) {
        choice.failure = Outcome::NotDetected;
        choice.verdict = core::connectCableText;
        choice.detail = "No USB serial port is present. A port that is not listed can be named with --port NAME.";
        return choice;
    }
    choice.failure = Outcome::PortError;
    choice.verdict = core::selectRightPortText;
    choice.detail = "Several USB serial ports are present; choose one with --port NAME:";
    for (const ports::PortEntry& entry : present)
        choice.detail += "\n  " + terminalSafe(ports::entryLine(entry));
    return choice;
}

}  // namespace ctl
