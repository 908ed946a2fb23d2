/*
 * Builds the help and version texts as complete strings and leaves showing them to the caller. The
 * preprocessor picks one of two helpText() bodies, while versionText() is common to both systems.
 * The two help texts share no wording in code, so a key or behaviour that changes on both systems
 * has to be edited in each.
 */
#include "WindowHelp.h"

#include "ProgramIdentity.h"

namespace window {

#ifdef _WIN32
// Written for the box it is shown in: paragraphs that the box wraps itself, and the keys as
// a table whose keys stay within the first tab stop (eight average characters), so that any
// proportional font keeps the second column aligned.
std::string helpText()
{
    // The compiler joins these pieces into one string. Inside a paragraph a piece ends with a
    // space, not a newline, since the box does the wrapping; without that space two words would
    // run together. Ctrl+Shift+V, at twelve characters, would run past the eight of the first tab
    // stop and break the table, so it is told in a paragraph below.
    return "Usage: tarvo_k7_power.exe [/? | --version]\n"
           "\n"
           "Gets a Tarvo Rv60 protection relay ready for serial work through the TARVO K7 USB "
           "cable: finds the cable among the USB serial ports, identifies it, reads the supply it "
           "feeds on pin 9 and switches it on when the relay has no power of its own.\n"
           "\n"
           "Keys in the window:\n"
           "Alt+A\tActivate\n"
           "Enter\tActivate, where no button has the focus\n"
           "Alt+P\tPower OFF\n"
           "Alt+E\tExit (switches a running supply off first)\n"
           "Esc\tExit, as Alt+E\n"
           "Alt+R\tReset (an expert control)\n"
           "Alt+S\tStore Default (an expert control)\n"
           "\n"
           "Ctrl+Shift+V, or Ctrl + double click on the voltage panel of the status bar, shows the "
           "expert controls: they choose the voltage, reset the supply and store its power-up "
           "default.\n"
           "\n"
           "/?, -h or --help shows this help, -V or --version the version. The port is opened only "
           "for one operation at a time.\n"
           "\n"
           "Without a window (scripts, remote sessions), tarvo_k7_ctl.exe does the same work: see "
           "tarvo_k7_ctl.exe /?.";
}
#else
std::string helpText()
{
    // Here the lines are broken by hand and the columns padded with spaces: descriptions start
    // after 20 characters, for keys and options alike, and continuation lines are indented by the
    // same 20. "      --trace FILE" takes 18 of them, which leaves a gap of two.
    // TARVO_DEVICE_RULE_FILE has to be a string literal, because it is joined to its neighbours at
    // compile time, and its length decides how long that line gets. Unlike the Windows text, this
    // one ends with a newline.
    return "Usage: tarvo_k7_power [OPTION]...\n"
           "Gets a Tarvo Rv60 protection relay ready for serial work through the TARVO K7 USB\n"
           "cable: finds the cable among the USB serial ports, identifies it, reads the supply\n"
           "it feeds on pin 9 and switches it on when the relay has no power of its own.\n"
           "Expert controls (Ctrl + double click on the voltage panel of the status bar, or\n"
           "Ctrl+Shift+V) choose the voltage, reset the supply and store its power-up default.\n"
           "\n"
           "Keys:\n"
           "  Alt+A             Activate\n"
           "  Enter             Activate, where no button has the focus\n"
           "  Alt+P             Power OFF\n"
           "  Alt+E             Exit (switches a running supply off first)\n"
           "  Escape            Exit, as Alt+E\n"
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
           "to open it: the udev rule " TARVO_DEVICE_RULE_FILE " gives it to the user logged in at\n"
           "the computer, and keeps ModemManager away from the cable.\n"
           "\n"
           "Without a window (scripts, remote shells), tarvo_k7_ctl does the same work:\n"
           "see tarvo_k7_ctl(1).\n";
}
#endif

std::string versionText()
{
    // The std::string comes first because two string literals cannot be added with +. No newline
    // is appended, so a caller that prints the text on a terminal has to end the line itself.
    return std::string("tarvo_k7_power ") + TARVO_VERSION;
}

}  // namespace window
