#include "WindowHelp.h"

#include "ProgramIdentity.h"

namespace window {
namespace {
#ifdef _WIN32
constexpr const char* kProgram = "tarvo_k7_power.exe";
constexpr const char* kMoreOptions = "";
constexpr const char* kBeforeTheWindow = "";
constexpr const char* kPortAccess = "\n";
constexpr const char* kWithoutAWindow =
    "Without a window (scripts, remote sessions), tarvo_k7_ctl.exe does the same work:\n"
    "see tarvo_k7_ctl.exe --help.\n";
#else
constexpr const char* kProgram = "tarvo_k7_power";
constexpr const char* kMoreOptions =
    "      --trace FILE  write every open and close of the port, command, reply and\n"
    "                    line change with its time (ms) to FILE, for support\n";
constexpr const char* kBeforeTheWindow =
    "\n"
    "The Qt toolkit's own options are accepted too, for example -platform NAME,\n"
    "-style NAME or -reverse.\n"
    "\n"
    "The window needs a screen: start it in a desktop session.\n";
constexpr const char* kPortAccess =
    " The user needs permission\n"
    "to open it: the udev rule " TARVO_DEVICE_RULE_FILE " gives it to the user logged in at\n"
    "the computer, and keeps ModemManager away from the cable.\n";
constexpr const char* kWithoutAWindow =
    "Without a window (scripts, remote shells), tarvo_k7_ctl does the same work:\n"
    "see tarvo_k7_ctl(1).\n";
#endif
}  // namespace

std::string helpText()
{
    return std::string("Usage: ") + kProgram + " [OPTION]...\n" +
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
           "  -V, --version     show the version and exit\n" +
           kMoreOptions + kBeforeTheWindow +
           "\n"
           "The port is opened only for one operation at a time." +
           kPortAccess +
           "\n" + kWithoutAWindow;
}

std::string versionText()
{
    return std::string("tarvo_k7_power ") + TARVO_VERSION;
}

}  // namespace window
