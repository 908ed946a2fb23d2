#include "Options.h"

#include "ArgumentReader.h"
#include "CommandHelp.h"
#include "HelpJson.h"
#include "HelpText.h"
#include "Outcome.h"
#include "PortList.h"
#include "SupplySetting.h"

#include <iostream>
#include <vector>

namespace ctl {

namespace {

// The help the line asks for: one command's, or the whole program's.
std::string helpFor(const ArgumentsRead& read)
{
    return read.helpTopic.empty() ? helpText() : commandHelpText(read.helpTopic);
}

CommandLine usageError(CommandLine line, const std::string& what)
{
    line.invocation.reset();
    line.usageError = what;
    line.exitCode = exitStatus(Outcome::Usage);
    return line;
}

// What is wrong with a line whose words were all understood, or nothing.
std::string meaningProblem(const ArgumentsRead& read)
{
    const Invocation& invocation = read.invocation;
    if (!read.commandGiven)
        return "a command is needed: " + commandNames(" or ");
    if (invocation.command == Command::Supply && !read.setting)
        return "supply needs a setting: " + supplySettingChoices();
    if (invocation.command == Command::List && read.portGiven)
        return "list shows every USB serial port; --port does not go with it";
    if (invocation.probe && invocation.command != Command::Doctor)
        return "--probe goes with doctor only, not with '" + read.commandWord + "'";
    // An empty --port (an unset shell variable) is no "any port": nothing is opened.
    if (read.portGiven) {
        if (const std::string problem = core::portNameProblem(invocation.port); !problem.empty())
            return "--port '" + invocation.port + "': " + problem;
    }
    return {};
}

}  // namespace

std::string usageLine(const std::string& what)
{
    return "tarvo_k7_ctl: " + what + " (see tarvo_k7_ctl --help)";
}

CommandLine parseCommandLine(int argc, const char* const* argv)
{
    const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    ArgumentsRead read = readArguments(words);
    CommandLine line;
    line.json = read.invocation.json;
    if (read.question != Question::None) {
        std::cout << (read.question == Question::Help ? helpFor(read) : versionText() + "\n");
        return line;
    }
    if (!read.problem.empty())
        return usageError(std::move(line), read.problem);
    if (read.helpCommand) {
        if (read.invocation.json)
            writeHelpJson(read.helpTopic, std::cout);
        else
            std::cout << helpFor(read);
        return line;
    }
    if (const std::string problem = meaningProblem(read); !problem.empty())
        return usageError(std::move(line), problem);
    if (read.invocation.command == Command::Supply) {
        const SupplySettingRead setting = readSupplySetting(*read.setting);
        if (setting.item < 0)
            return usageError(std::move(line), setting.problem);
        read.invocation.supplyItem = setting.item;
    }
    line.invocation = read.invocation;
    return line;
}

}  // namespace ctl
