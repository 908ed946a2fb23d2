#include "CommandLine.h"

#include "Trace.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr int kUsageError = 2;

constexpr const char* kHelp =
    "Usage: tarvo_k7_power [OPTION]...\n"
    "Gets a Tarvo Rv60 protection relay ready for serial work through the TARVO K7 USB\n"
    "cable: finds the cable among the USB serial ports, identifies it, reads the supply\n"
    "it feeds on pin 9 and switches it on when the relay has no power of its own.\n"
    "Expert controls (Ctrl + double click on the voltage panel of the status bar, or\n"
    "Ctrl+Shift+V) choose the voltage, reset the supply and store its power-up default.\n"
    "\n"
    "Keys:\n"
    "  Alt+A             Activate\n"
    "  Alt+P             Power OFF\n"
    "  Alt+E             Exit (switches a running supply off first)\n"
    "  Ctrl+Shift+V      show the expert controls and put the focus on the supply\n"
    "                    options\n"
    "  Alt+R, Alt+S      Reset, Store Default (once the expert controls show)\n"
    "\n"
    "Options:\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n"
    "      --trace FILE  write every open and close of the port, command, reply and\n"
    "                    line change with its time (ms) to FILE, for support\n"
    "\n"
    "The Qt toolkit's own options are accepted too, for example -platform NAME,\n"
    "-style NAME or -reverse.\n"
    "\n"
    "The window needs a screen: start it in a desktop session.\n"
    "\n"
    "The port is opened only for one operation at a time. The user needs permission\n"
    "to open it: the udev rule 60-tarvo-k7.rules gives it to the user logged in at\n"
    "the computer, and keeps ModemManager away from the cable.\n"
    "\n"
    "Without a window (scripts, remote shells), tarvo_k7_ctl does the same work:\n"
    "see tarvo_k7_ctl(1).\n";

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
    std::fprintf(stderr, "tarvo_k7_power: %s; see 'tarvo_k7_power --help'\n", problem.c_str());
    return kUsageError;
}

}  // namespace

std::optional<int> answerCommandLine(int argc, char* const argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (arg == "-V" || arg == "--version") {
            std::printf("tarvo_k7_power %s\n", TARVO_VERSION);
            return 0;
        }
        if (arg == "--trace" || arg.starts_with("--trace=")) {
            const bool attached = arg.starts_with("--trace=");
            if (!attached && i + 1 >= argc)
                return usageError("option '--trace' needs a value");
            const std::string path(attached ? arg.substr(8) : std::string_view(argv[++i]));
            if (!core::startTraceFile(path, "tarvo_k7_power", std::string("tarvo_k7_power ") + TARVO_VERSION))
                return usageError("cannot write the trace " + path);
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
