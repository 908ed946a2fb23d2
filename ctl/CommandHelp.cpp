/*
 * Builds the help text of a single command from a table with one entry per command. makeHelps
 * fills that table: optionsOf turns a set of flags into option entries, and cableStatuses puts the
 * exit statuses shared by the cable commands between a command's own. commandHelps builds the
 * table on its first call and hands out the same one afterwards; commandHelpText looks a command
 * up in it and lays the entry out as text. The supply settings, thresholds and activation voltage
 * are fetched while the table is built, but the wording about ports is fixed at compile time by
 * the platform.
 */
#include "CommandHelp.h"

#include "SupplySetting.h"
#include "SupplyTable.h"

namespace ctl {

namespace {

// The words of the system the program runs on, as the whole help has them.
#ifdef _WIN32
constexpr std::string_view kDoctorPortOption = "look at that port only, such as COM5";
constexpr std::string_view kPortOption = "the cable's port, such as COM5 (tarvo_k7_ctl.exe list\n"
                                         "finds it); default: the only USB serial port present";
// A macro and not a string_view like its neighbours, because doctor's description joins it to the
// string literals on either side of it, which works for literals alone. It starts a line of the
// help there and \" and the fix. Sends\" follows it on the same line, so a longer text here widens
// that line.
#define TARVO_DOCTOR_LOOKS_AT "(a missing driver, a port that does not open)"
#else
constexpr std::string_view kDoctorPortOption = "look at that port only, ttyUSB0 or /dev/ttyUSB0 (Windows:\n"
                                               "COM5)";
constexpr std::string_view kPortOption = "the cable's port, ttyUSB0 or /dev/ttyUSB0 (Windows: COM5);\n"
                                         "default: the only USB serial port present";
#define TARVO_DOCTOR_LOOKS_AT "(driver, programs holding it, access, the device rule)"
#endif

// The options a command takes besides --help, as flags.
enum Option : unsigned { Port = 1, Json = 2, Trace = 4, Probe = 8 };

// `options` is a sum of Option flags, each a bit of its own. The order of the entries is set by
// the tests below, not by the caller: doctor passes 7 | 8 = 15 and gets --port, --json, --probe,
// --trace, --help, while help passes 0 and gets --help alone.
std::vector<OptionHelp> optionsOf(std::string_view command, unsigned options)
{
    std::vector<OptionHelp> list;
    // `command` matters for this text alone: for doctor the port narrows the look, for the others
    // it names the cable's port and has a default.
    if (options & Port)
        list.push_back({'p', "--port", "NAME", std::string(command == "doctor" ? kDoctorPortOption : kPortOption)});
    if (options & Json)
        list.push_back({'j', "--json", "", "write the result as one JSON object on standard output"});
    // The 0 in place of a letter marks an option that has no short form, as with --trace below.
    if (options & Probe)
        list.push_back({0, "--probe", "", "ask the cable on each free port who it is (\"mI\", \"mV\")"});
    if (options & Trace)
        list.push_back({0, "--trace", "FILE",
                        "write every open and close, command, reply and line\n"
                        "change with its time (ms) to FILE, for support"});
    // Added whatever the flags are, and after all the others, which keeps the rule in
    // CommandHelp.h that --help comes last.
    list.push_back({'h', "--help", "", "show this help and exit"});
    return list;
}

// A command that talks to the cable: its own statuses first (0, 1), then 3 and 4, then the
// rest (5, 7 to 9).
std::vector<ExitStatusHelp> cableStatuses(std::vector<ExitStatusHelp> own, const std::vector<ExitStatusHelp>& later = {})
{
    // `own` is taken by value, so the shared statuses are added to a copy. Nothing sorts the
    // result: it ascends because callers keep `own` below 3 and `later` above 4. For activate, {0,
    // 1} and {5} become 0, 1, 3, 4, 5.
    own.push_back({3, "cable not detected: no USB serial port, no TARVO K7 answering, its\n"
                      "supply status could not be read, or the cable was unplugged while the\n"
                      "command ran"});
    own.push_back({4, "port error: several USB serial ports and no --port, a port that\n"
                      "cannot be opened or refuses its settings, or a command that could not\n"
                      "be sent"});
    own.insert(own.end(), later.begin(), later.end());
    return own;
}

// The order of the entries is the order in which the help lists the commands. The first word of an
// entry is what commandHelpText compares with, so it has to be the command exactly as the user
// types it.
std::vector<CommandHelp> makeHelps()
{
    // 1 | 2 | 4 = 7, the options of every command that talks to the cable; doctor adds Probe to
    // them. list goes without Port, since it shows all ports.
    const unsigned cableOptions = Port | Json | Trace;
    // The choices come from the supply setting code, so a setting added there shows up here
    // without an edit. They are put in without a line break of their own: a longer list lengthens
    // the first line of the description.
    const std::string supplyDescription =
        "Sets the supply on pin 9 to SETTING: " + supplySettingChoices() +
        " (also\n"
        "written 8.0, 8V or 10.40; off is stop), and reads it back. Sends nothing but\n"
        "\"mI\" and \"mV\" when no TARVO K7 answers on the port.\n";
    // The statuses that compare the read-back with what was asked: 7 for too little, 8 for on
    // after stop, 9 for too much. 6 is left out on purpose, as commandHelpText adds it in its
    // closing sentence.
    const std::vector<ExitStatusHelp> supplyLater = {
        {5, "the setting reached the cable, but the supply could not be read back:\n"
            "it may be on"},
        {7, "a voltage was set, but the supply reads back off or below the\n"
            "setting's threshold (" + supplyThresholds() + " V): the setting is not\n"
            "delivered (a short circuit, or a relay that holds the voltage down)"},
        {8, "stop was set, but the supply reads back on: it is still on"},
        {9, "a voltage was set, but the supply reads back above the next higher\n"
            "setting's threshold"},
    };
    // Reset and store-default leave the setting to the cable.
    const std::vector<ExitStatusHelp> ownSettingLater = {
        {5, "the command reached the cable, but the supply could not be read back:\n"
            "it may be on"},
        {7, "the supply reads back on below the lowest setting's threshold (4.0 V):\n"
            "no setting's voltage comes up (a short circuit?)"},
    };
    // off asks for no voltage, so the statuses about a voltage that is too low or too high (7 and
    // 9) do not arise; what remains is no read-back (5) or a supply still on (8).
    const std::vector<ExitStatusHelp> offLater = {
        {5, "the command reached the cable, but the supply could not be read back:\n"
            "it may be on"},
        {8, "the supply reads back on: it is still on"},
    };
    // `name` and `usage` are views, and they stay valid because they point at string literals. A
    // text put together at run time belongs in `description`, which owns its characters.
    return {
        {"list", "[--json] list",
         "Lists the USB serial ports that are present, one a line: the port's name, the\n"
         "device's description and \"on bus USB\". Opens no port.\n",
         optionsOf("list", Json | Trace),
         {{0, "ports were listed"}, {3, "no USB serial port is present"}}},
        {"status", "[--port NAME] [--json] status",
         "Identifies the cable (\"mI\", \"mV\"), reads its supply (\"mA\", \"mU\") and the DSR\n"
         "line, and says whether the relay has power. Switches nothing: when the relay\n"
         "has no power, activate switches the supply on.\n",
         optionsOf("status", cableOptions),
         cableStatuses({{0, "ready: the relay has power, from the cable or its own supply"},
                        {1, "the cable answered, but the relay has no power, or an unknown device\n"
                            "is connected"}})},
        {"activate", "[--port NAME] [--json] activate",
         std::string("Does what the window's Activate button does: identifies the cable, reads its\n"
                     "supply, and switches it on at ")
             .append(core::activateVoltsText())
             .append(" unless the relay already has power.\n"
                     "When no powered relay comes up, it switches the supply off again and resets\n"
                     "it.\n"),
         optionsOf("activate", cableOptions),
         cableStatuses({{0, "ready: the relay has power"},
                        {1, "the cable answered, but the relay has no power: nothing connected, an\n"
                            "unknown device or a short circuit"}},
                       {{5, "the supply was switched on and a step failed, and switching it off\n"
                            "again could not be read back: it may be on"}})},
        {"supply", "[--port NAME] [--json] supply SETTING", supplyDescription, optionsOf("supply", cableOptions),
         cableStatuses({{0, "the setting was carried out and the supply reads back as set"}}, supplyLater)},
        {"reset", "[--port NAME] [--json] reset",
         "Resets the supply by a short circuit of a moment, and reads back the state\n"
         "it came back in (the cable's power-up default). Sends nothing but \"mI\" and\n"
         "\"mV\" when no TARVO K7 answers on the port.\n",
         optionsOf("reset", cableOptions), cableStatuses({{0, "the supply was reset and read back"}}, ownSettingLater)},
        {"store-default", "[--port NAME] [--json] store-default",
         "Stores the current supply setting as the cable's power-up default, and reads\n"
         "the supply back. A prototype cable (no firmware version) does not offer it.\n"
         "Sends nothing but \"mI\" and \"mV\" when no TARVO K7 answers on the port.\n",
         optionsOf("store-default", cableOptions),
         cableStatuses({{0, "the setting was stored and the supply read back"},
                        {1, "the cable does not offer it (prototype firmware): nothing was sent"}},
                       ownSettingLater)},
        {"off", "[--port NAME] [--json] off",
         "Switches the supply on pin 9 off, and reads it back. Sends nothing but \"mI\"\n"
         "and \"mV\" when no TARVO K7 answers on the port.\n",
         optionsOf("off", cableOptions), cableStatuses({{0, "the supply was switched off and read back off"}}, offLater)},
        {"doctor", "[--port NAME] [--json] doctor [--probe]",
         "Says what stands between you and the cable on each USB serial adapter\n" TARVO_DOCTOR_LOOKS_AT
         " and the fix. Sends\n"
         "nothing to any port unless --probe asks it to identify the cable on the free\n"
         "ports.\n",
         optionsOf("doctor", cableOptions | Probe),
         {{0, "a port is ready to use"},
          {1, "something stands in the way of every port, or the port named is no\n"
              "USB serial port"}}},
        {"help", "help [COMMAND]",
         "Shows the help of COMMAND (as COMMAND --help does), or without one the help\n"
         "of the whole program (as --help does).\n",
         optionsOf("help", 0), {{0, "the help was shown"}}},
    };
}

}  // namespace

const std::vector<CommandHelp>& commandHelps()
{
    // Built on the first call and not at program start, so the functions it takes texts from are
    // not called during static initialisation. The reference handed out, and the views in the
    // entries, stay good until the program exits.
    static const std::vector<CommandHelp> helps = makeHelps();
    return helps;
}

// The match is exact, case included. \"help\" needs no case of its own, being an entry of the
// table like the others.
std::string commandHelpText(std::string_view commandWord)
{
    for (const CommandHelp& help : commandHelps()) {
        if (help.name != commandWord)
            continue;
        std::string text = "Usage: tarvo_k7_ctl ";
        text.append(help.usage).append("\n").append(help.description);
        // The description ends with a line break already, so the one in front of \"Options:\"
        // makes the blank line between the two. A description without it would lose that blank
        // line.
        text.append("\nOptions:\n").append(optionLines(help.options));
        text.append("\nExit status:\n").append(exitStatusLines(help.exitStatuses));
        // help lists 0 as its one status and goes without this sentence about the statuses common
        // to the other commands.
        if (help.name != "help")
            text += "A usage error ends with 2, a result that could not be written with 6, an\n"
                    "interruption with 130 (see tarvo_k7_ctl --help).\n";
        return text;
    }
    // Empty means that no entry matched; a text that was found is never empty, as it starts with
    // \"Usage:\", so the caller can tell the two apart.
    return {};
}

}  // namespace ctl
