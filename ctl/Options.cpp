#include "Options.h"

#include "HelpText.h"
#include "Outcome.h"
#include "PortList.h"
#include "SupplySetting.h"

#include <CLI/CLI.hpp>

#include <array>
#include <iostream>

namespace ctl {

namespace {

CommandLine usageError(CommandLine line, const std::string& what)
{
    line.invocation.reset();
    line.usageError = what;
    line.exitCode = exitStatus(Outcome::Usage);
    return line;
}

// --json anywhere among the arguments, as the parser would read it, also on a line it
// refuses: the error then comes as JSON too.
bool asksForJson(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--")
            break;
        if (argument == "--json")
            return true;
        if (argument == "--port" || argument == "-p") {
            ++i;  // its value
            continue;
        }
        if (argument.size() < 2 || argument[0] != '-' || argument[1] == '-')
            continue;
        // A cluster of short flags ("-jp NAME"): a "p" takes the rest as its value.
        for (std::size_t at = 1; at < argument.size() && argument[at] != 'p'; ++at) {
            if (argument[at] == 'j')
                return true;
        }
    }
    return false;
}

}  // namespace

std::string usageLine(const std::string& what)
{
    return "tarvo_k7_ctl: " + what + " (see tarvo_k7_ctl --help)";
}

CommandLine parseCommandLine(int argc, const char* const* argv)
{
    CommandLine line;
    line.json = asksForJson(argc, argv);
    CLI::App app{"", "tarvo_k7_ctl"};
    app.set_help_flag();  // the program's own --help text, below
    app.fallthrough();    // options also after the command
    app.require_subcommand(0, 1);

    Invocation invocation;
    bool help = false, version = false;
    std::string setting;
    app.add_flag("-h,--help", help);
    app.add_flag("-V,--version", version);
    app.add_flag("-j,--json", invocation.json);
    CLI::Option* portOption = app.add_option("-p,--port", invocation.port);
    app.add_option("--trace", invocation.trace);

    const std::array<std::pair<const char*, Command>, 8> commands = {{
        {"list", Command::List},
        {"status", Command::Status},
        {"activate", Command::Activate},
        {"supply", Command::Supply},
        {"reset", Command::Reset},
        {"store-default", Command::StoreDefault},
        {"off", Command::Off},
        {"doctor", Command::Doctor},
    }};
    for (const auto& [name, command] : commands) {
        CLI::App* sub = app.add_subcommand(name);
        if (command == Command::Supply)
            sub->add_option("setting", setting)->required();
        if (command == Command::Doctor)
            sub->add_flag("--probe", invocation.probe);
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& failure) {
        return usageError(std::move(line), failure.what());
    }
    if (help || version) {
        std::cout << (help ? helpText() : versionText() + "\n");
        return line;
    }
    line.json = invocation.json;
    for (const auto& [name, command] : commands) {
        if (app.got_subcommand(name))
            invocation.command = command;
    }
    if (app.get_subcommands().empty())
        return usageError(std::move(line), "a command is needed: list, status, activate, supply, reset, store-default, off or doctor");
    // An empty --port (an unset shell variable) is no "any port": nothing is opened.
    if (portOption->count() > 0) {
        if (const std::string problem = core::portNameProblem(invocation.port); !problem.empty())
            return usageError(std::move(line), "--port '" + invocation.port + "': " + problem);
    }
    if (invocation.command == Command::Supply) {
        const SupplySettingRead read = readSupplySetting(setting);
        if (read.item < 0)
            return usageError(std::move(line), read.problem);
        invocation.supplyItem = read.item;
    }
    line.invocation = invocation;
    return line;
}

}  // namespace ctl
