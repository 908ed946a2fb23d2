// The window's state as plain values: what the user chose, what the last operations found,
// and where the window is in an operation or its close. No toolkit: every window (Qt, the
// native Windows one) draws it through the state rules (StateRules.h).
#pragma once

#include "GuidanceTexts.h"
#include "PortEntry.h"
#include "SupplyReading.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace window {

// What the identity panel says.
enum class IdentityShown {
    Nothing,      // no port chosen, or a new one
    Identified,   // " USBRV60 V1.02 detected."
    NotDetected,  // " NOT detected."
};

using core::SupplyReading;

// A line of the port list as the user clicked it: a port, or the placeholder (no port).
struct ClickedLine {
    std::optional<ports::PortEntry> port;  // none: the placeholder
    bool operator==(const ClickedLine&) const = default;
};

// Why the window is asked to close. A close request comes from the user (title bar,
// Exit, Alt+F4); a termination signal and the end of the desktop session come with nobody
// at the screen.
enum class CloseCause { User, Signal, SessionEnd };

struct WindowState {
    // The port list: the present USB serial ports behind the placeholder, and the chosen
    // line (0: the placeholder, no port; -1: nothing listed yet).
    std::vector<ports::PortEntry> portEntries;
    bool portsListed = false;
    std::string noPortCause;  // with no port listed: why, as the machine shows it (one line)
    int chosenLine = -1;
    // The line the user last clicked; none before the first click (a refresh's own choice
    // is no click).
    std::optional<ClickedLine> lastClicked;

    // What the last operation on the chosen port found.
    bool detected = false;
    IdentityShown identityShown = IdentityShown::Nothing;
    std::string identity;  // "USBRV60"
    std::optional<std::string> version;  // "V1.02"; none for a prototype cable, whose firmware gives none
    std::optional<SupplyReading> supply;  // absent: the panels show " ---"
    std::optional<bool> link;              // the DSR line; absent: " ---"
    // A TARVO K7 answered on the chosen port (identity and version above) since it was
    // chosen: its supply commands need no identification first.
    bool chosenIdentified = false;
    bool openDenied = false;               // the last open failed: this user may not use the port

    // Controls.
    int supplyChoice = -1;           // the checked supply option, -1 for none
    bool activateOffered = false;    // Activate stays off after it left the supply on
    bool expertShown = false;        // the supply group, Reset and Store Default are shown
    bool expertJustRevealed = false; // the reveal enables them until the state rules run again
    std::string guidance = core::selectCableText;
    // The guidance that the last read-back of a supply command put there (the supply as
    // read, or a read-back other than asked): a later read-back replaces it.
    std::string readBackGuidance;

    // The busy gate: one operation at a time. Activate also pauses the port list refresh.
    bool busy = false;
    bool activateRunning = false;

    // Ports whose supply this program switched on (or may have: the read-back failed) and
    // has not read back off since. The close check switches them off, Power OFF too.
    std::set<std::string> portsSwitchedOn;
    // Those of them whose supply could not be read back after the last command: it may
    // be on, or not.
    std::set<std::string> portsUnconfirmed;

    // The close: asked for while an operation ran (carried out when it ends), or running.
    std::optional<CloseCause> closePending;
    std::optional<CloseCause> closing;
    std::vector<std::string> closeQueue;  // ports still to switch off before the window closes
    bool closeApproved = false;           // the close check is done: let the window go
    // A switch-off of the close that did not reach the cable: the step to try again, and
    // how often it was tried again without anybody at the screen.
    std::optional<std::string> closeRetryPort;
    bool closeRetryIdentifies = false;
    int closeRetries = 0;
};

// The port of the chosen line, none when no port is chosen.
std::optional<ports::PortEntry> chosenPort(const WindowState& state);
// The port name of the chosen line ("ttyUSB0"), empty when no port is chosen.
std::string chosenPortName(const WindowState& state);
// The port Power OFF switches off: the chosen one while it shows the supply on or this
// program may have left it on, else another port this program may have left on; empty
// when there is none.
std::string powerOffPort(const WindowState& state);

}  // namespace window
