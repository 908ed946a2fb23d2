#include "StateRules.h"

#include "GuidanceTexts.h"
#include "PortEntry.h"

namespace window {

namespace {
const std::string noReading = " ---";

// The panels keep their columns: " Power  ON" and " Power OFF", "  5.2V" and " 10.4V".
// append(), not a literal + a temporary: see showState.
std::string rightAligned(const std::string& text, std::size_t width)
{
    return text.size() < width ? std::string(width - text.size(), ' ').append(text) : text;
}

std::string powerPanelText(const SupplyReading& reading)
{
    return std::string(" Power ").append(rightAligned(core::supplyStateWord(reading.state), 3));
}

std::string voltagePanelText(const SupplyReading& reading)
{
    return std::string(" ").append(rightAligned(core::voltsText(reading.volts), 5));
}
}

std::optional<ports::PortEntry> chosenPort(const WindowState& state)
{
    if (state.chosenLine <= 0 || std::size_t(state.chosenLine) > state.portEntries.size())
        return std::nullopt;
    return state.portEntries[std::size_t(state.chosenLine - 1)];
}

std::string chosenPortName(const WindowState& state)
{
    const std::optional<ports::PortEntry> port = chosenPort(state);
    return port ? port->name : std::string();
}

std::string powerOffPort(const WindowState& state)
{
    const std::string chosen = chosenPortName(state);
    const bool chosenShowsOn = state.chosenLine > 0 && state.detected && state.supply && state.supply->on();
    if (!chosen.empty() && (chosenShowsOn || state.portsSwitchedOn.count(chosen) != 0))
        return chosen;
    return state.portsSwitchedOn.empty() ? std::string() : *state.portsSwitchedOn.begin();
}

std::string identityPanelText(const std::string& identity, const std::optional<std::string>& version)
{
    return " " + identity + " " + core::versionText(version) + " detected.";
}

ShownWindow showState(const WindowState& state)
{
    ShownWindow shown;
    if (state.portsListed) {
        shown.portLines.push_back(core::selectPortPlaceholder);
        for (const ports::PortEntry& port : state.portEntries)
            shown.portLines.push_back(ports::entryLine(port));
    }
    shown.selectedLine = state.chosenLine;

    const bool portChosen = state.chosenLine > 0;
    const bool detected = portChosen && state.detected;
    // append(), not a literal + a temporary: MinGW's GCC 12 at -O3 takes the latter for an
    // overlapping copy (-Wrestrict) and the Windows build treats warnings as errors.
    shown.portPanel = detected ? std::string(" ").append(chosenPortName(state)) : noReading;
    shown.linkPanel = state.link ? (*state.link ? "  " : " ") + core::linkText(*state.link) : noReading;
    shown.powerPanel = state.supply ? powerPanelText(*state.supply) : noReading;
    shown.voltagePanel = state.supply ? voltagePanelText(*state.supply) : noReading;
    switch (state.identityShown) {
    case IdentityShown::Nothing:
        break;
    case IdentityShown::Identified:
        shown.identityPanel = identityPanelText(state.identity, state.version);
        break;
    case IdentityShown::NotDetected:
        shown.identityPanel = " NOT detected.";
        break;
    }
    shown.guidance = state.guidance;

    // The reveal enables the expert controls even before a cable is detected; the next run
    // of the rules decides again.
    shown.activateEnabled = state.activateOffered;
    shown.supplyChoicesEnabled = detected || state.expertJustRevealed;
    shown.resetEnabled = detected || state.expertJustRevealed;
    shown.storeDefaultEnabled =
        (detected && state.supplyChoice >= 0 && state.version) || state.expertJustRevealed;
    // Also for a supply that may be on where the panels do not show it: a switch-off for
    // it is always one click away.
    shown.powerOffEnabled = !powerOffPort(state).empty();
    shown.expertVisible = state.expertShown;
    shown.supplyChecked = state.supplyChoice;

    shown.busyCursor = state.busy;
    shown.portRefreshRunning = state.portsListed && !state.activateRunning;
    return shown;
}

}  // namespace window
