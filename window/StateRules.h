// The state rules: from the window's state to what every control shows. One pure
// function, so each window draws the same thing and the rules test without a window.
#pragma once

#include "WindowState.h"

#include <string>
#include <vector>

namespace window {

struct ShownWindow {
    // The port list, placeholder first, and the selected line (-1: none).
    std::vector<std::string> portLines;
    int selectedLine = -1;

    // Status panels, left to right.
    std::string portPanel;
    std::string linkPanel;
    std::string powerPanel;
    std::string voltagePanel;
    std::string identityPanel;

    std::string guidance;

    bool activateEnabled = false;
    bool supplyChoicesEnabled = false;
    bool resetEnabled = false;
    bool storeDefaultEnabled = false;
    bool powerOffEnabled = false;
    bool expertVisible = false;
    int supplyChecked = -1;

    bool busyCursor = false;         // an operation holds the cable
    bool portRefreshRunning = false; // the once-a-second refresh of the port list

    bool operator==(const ShownWindow&) const = default;
};

ShownWindow showState(const WindowState& state);

// The identity panel's text for a cable that answered: " USBRV60 V1.02 detected."
std::string identityPanelText(const std::string& identity, const std::optional<std::string>& version);

}  // namespace window
