#include "HelpText.h"

#include "SupplySetting.h"
#include "SupplyTable.h"

namespace ctl {
namespace {
// The words of the system the program runs on.
#ifdef _WIN32
constexpr const char* kDoctorLooksAt = R"(a missing driver, a port that does not
                    open)";
constexpr const char* kPortOption = R"(  -p, --port NAME   the cable's port, such as COM5 (run tarvo_k7_ctl.exe list
                    to find it); default: the only USB serial port present.
                    An empty NAME, or one that names no serial port on this
                    system, is a usage error; list takes no --port
)";
constexpr const char* kJsonFields = ".";
constexpr const char* kInterruptions = "Ctrl+C or Ctrl+Break (143 by closing the\n"
                                       "console, a log-off or a shutdown)";
#else
constexpr const char* kDoctorLooksAt = R"(driver, programs holding it, access, the
                    device rule)";
constexpr const char* kPortOption = R"(  -p, --port NAME   the cable's port, ttyUSB0 or /dev/ttyUSB0 (Windows: COM5);
                    default: the only USB serial port present. An empty NAME,
                    or one that names no serial port on this system, is a
                    usage error; list takes no --port
)";
constexpr const char* kJsonFields = R"(; man tarvo_k7_ctl lists
the object's fields.)";
constexpr const char* kInterruptions = "Ctrl+C (143 by SIGTERM, 131 by SIGQUIT or\n"
                                       "Ctrl+\\, 129 by a hang-up)";
#endif
}  // namespace

std::string helpText()
{
    return "Usage: " + std::string(kProgramUsage) + std::string(R"(
Gets a Tarvo Rv60 protection relay ready for serial work through the TARVO K7
USB cable, without a window: finds the cable, identifies it, reads the supply it
feeds on pin 9 and switches it on when the relay has no power of its own.

Commands:
  list              list the USB serial ports that are present
  status            identify the cable and read its supply and the DSR line;
                    switch nothing
  activate          identify the cable, read its supply, and switch it on at
                    )" + settingText(core::highestItem) + R"( V unless the relay already has power (the window's
                    Activate button)
  supply SETTING    set the supply on pin 9: )" + supplySettingChoices() + R"(
                    (also written 8.0, 8V or 10.40; off is stop)
  reset             reset the supply by a short circuit of a moment
  store-default     store the current supply setting as the cable's power-up
                    default
  off               switch the supply off
  doctor [--probe]  say what stands between you and the cable on each USB
                    serial adapter ()") + kDoctorLooksAt + R"() and the fix; sends nothing to any port unless
                    --probe asks it to identify the cable on the free ports
  help [COMMAND]    show the help of COMMAND, or this help, as --help does

Options:
)" + kPortOption + R"(  -j, --json        write the result as one JSON object on standard output
      --trace FILE  write every open and close, command, reply and line
                    change with its time (ms) to FILE, for support
  -h, --help        show this help and exit; after a command, its own help
  -V, --version     show the version and exit

Options go before or after the command; -- ends them.
The verdict goes to standard output, the steps as they happen to standard
error. A failure answers on standard output with what went wrong and what to do
(a usage error: on standard error). Text that comes from a device is printed
with its control characters escaped. With --json, every failure (exit status 2
and above) fills the "error" field with that answer)" + kJsonFields + R"(
The port is open only while a command runs. Before a supply command
(supply, reset, store-default, off) the program checks that a TARVO K7 answers
on the port, and sends nothing more when none does.

Exit status:
)" + exitStatusLines(programExitStatuses());
}

std::vector<ExitStatusHelp> programExitStatuses()
{
    return {
        {0, "ready: the relay has power (status, activate), the supply command was\n"
            "carried out and the supply reads back as asked, ports were listed, or\n"
            "(doctor) a port is ready to use"},
        {1, "the cable answered, but the relay has no power: nothing connected, an\n"
            "unknown device or a short circuit; or the cable does not offer the\n"
            "command (store-default on prototype firmware); doctor: something stands\n"
            "in the way of every port"},
        {2, "usage: an unknown command or option, an option that does not go\n"
            "with the command, or a bad value (also a --port that names no\n"
            "serial port)"},
        {3, "cable not detected: no USB serial port, no TARVO K7 answering, its\n"
            "supply status could not be read, or the cable was unplugged while the\n"
            "command ran (also after a supply command: a cable that is gone feeds\n"
            "nothing)"},
        {4, "port error: several USB serial ports and no --port, a port that cannot\n"
            "be opened or refuses its settings, or a command that could not be sent"},
        {5, "the supply command (supply, reset, store-default, off) reached the\n"
            "cable, but the supply could not be read back: it may be on"},
        {6, "the result could not be written to standard output"},
        {7, "supply " + settingText(core::stopItem + 1) + " to " + settingText(core::highestItem) +
                " was carried out, but the supply reads back off or\n"
                "below the setting's threshold (" + supplyThresholds() + " V): the\n"
                "setting is not delivered (a short circuit, or a relay that holds the\n"
                "voltage down); reset or store-default reads back on below 4.0 V"},
        {8, "off or supply stop was carried out, but the supply reads back on"},
        {9, "supply with a voltage reads back above the next higher setting's\n"
            "threshold"},
        {130, std::string("interrupted by ") + kInterruptions + ": before a\n"
              "supply command went out, the command stops at its next step and sends\n"
              "nothing more; after one, it runs to its end first. The port is closed,\n"
              "and the program says in what state it left the supply"},
    };
}

std::string versionText()
{
    return std::string("tarvo_k7_ctl ") + TARVO_VERSION;
}

}  // namespace ctl
