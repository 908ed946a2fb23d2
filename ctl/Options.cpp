#include "Options.h"

#include "HelpText.h"
#include "Outcome.h"

#include <CLI/CLI.hpp>

#include <array>
#include <iostream>

namespace ctl {

namespace {

int usageError(const std::string& what)
{
    std::cerr << "tarvo_k7_ctl: " << what << " (see tarvo_k7_ctl --help)" << std::endl;
    return exitStatus(Outcome::Usage);
}

}  // namespace

std::optional<Invocation> parseCommandLine(int argc, const char* const* argv, int& exitCode)
{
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
    app.add_option("-p,--port", invocation.port);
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
        if (command == Command::Supply) {
            sub->add_option("setting", setting)->required()->check(CLI::Validator(
                [](std::string& value) {
                    return supplyItemOf(value) < 0 ? "SETTING must be stop, 4.5, 5.2, 5.5, 8 or 10.4, not " + value
                                                   : std::string();
                },
                "SETTING"));
        }
        if (command == Command::Doctor)
            sub->add_flag("--probe", invocation.probe);
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& failure) {
        exitCode = usageError(failure.what());
        return std::nullopt;
    }
    if (help || version) {
        std::cout << (help ? helpText() : versionText() + "\n");
        exitCode = 0;
        return std::nullopt;
    }
    for (const auto& [name, command] : commands) {
        if (app.got_subcommand(name))
            invocation.command = command;
    }
    if (app.get_subcommands().empty()) {
        exitCode = usageError("a command is needed: list, status, activate, supply, reset, store-default, off or doctor");
        return std::nullopt;
    }
    invocation.supplyItem = supplyItemOf(setting);
    return invocation;
}

}  // namespace ctl
