#include "CommandLine.h"

#include "TerminalSafe.h"
#include "Trace.h"
#include "WindowHelp.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace app {

namespace {

constexpr int kUsageError = 2;

// QApplication's options; Qt takes them with one dash or two, and the value as the next
// argument (the style options also after "=").
constexpr std::string_view kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "display", "geometry",
    "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "style", "stylesheet",
};
constexpr std::string_view kQtOptionsWithAttachedValue[] = {"style", "stylesheet"};
constexpr std::string_view kQtFlags[] = {"reverse", "widgetcount"};

template <std::size_t N>
bool listed(const std::string_view (&names)[N], std::string_view name)
{
    for (const std::string_view known : names)
        if (known == name)
            return true;
    return false;
}

int usageError(const std::string& problem)
{
    // The problem quotes the user's words: shown as visible text.
    std::fprintf(stderr, "tarvo_k7_power: %s; see 'tarvo_k7_power --help'\n", text::terminalSafe(problem).c_str());
    return kUsageError;
}

}  // namespace

std::optional<int> answerCommandLine(int argc, char* const argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(window::helpText().c_str(), stdout);
            return 0;
        }
        if (arg == "-V" || arg == "--version") {
            std::printf("%s\n", window::versionText().c_str());
            return 0;
        }
        if (arg == "--trace" || arg.starts_with("--trace=")) {
            const bool attached = arg.starts_with("--trace=");
            if (!attached && i + 1 >= argc)
                return usageError("option '--trace' needs a value");
            const std::string path(attached ? arg.substr(8) : std::string_view(argv[++i]));
            const std::string problem =
                core::startTraceFile(path, "tarvo_k7_power", std::string("tarvo_k7_power ") + TARVO_VERSION);
            if (!problem.empty())
                return usageError("cannot write the trace " + path + " (" + problem + ")");
            continue;
        }
        if (arg.size() < 2 || arg[0] != '-')
            return usageError("unexpected argument '" + std::string(arg) + "'");

        std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
        const std::size_t equals = name.find('=');
        const bool valueAttached = equals != std::string_view::npos;
        if (valueAttached)
            name = name.substr(0, equals);

        if (valueAttached ? listed(kQtOptionsWithAttachedValue, name)
                          : listed(kQtFlags, name))
            continue;
        if (valueAttached || !listed(kQtOptionsWithValue, name))
            return usageError("unknown option '" + std::string(arg) + "'");
        if (++i >= argc)
            return usageError("option '" + std::string(arg) + "' needs a value");
    }
    return std::nullopt;
}

}  // namespace app
