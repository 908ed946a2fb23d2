/*
 * Brings a window's controls in line with one ShownWindow. The list, the panels, the guidance and
 * the supply option are read back through the surface and written only where they differ, so the
 * controls themselves are the record of the last draw. The one thing remembered here is that the
 * expert controls are out. Enabled states, refresh timing and cursor are handed on at each draw,
 * with no comparison here.
 */
#include "WindowDrawing.h"

#include "ExpertReveal.h"
#include "HarmlessFocus.h"
#include "PortRefreshTiming.h"

#include <array>
#include <string>
#include <utility>

namespace window {

using design::Control;

void WindowDrawing::draw(const ShownWindow& shown)
{
    // Before the first listing the list has nothing to show. New lines come without a
    // selection.
    const bool linesChanged = !shown.portLines.empty() && m_surface.lines(Control::portList) != shown.portLines;
    if (linesChanged)
        m_surface.setLines(Control::portList, shown.portLines);
    if (linesChanged || m_surface.selectedItem(Control::portList) != shown.selectedLine)
        m_surface.setSelectedItem(Control::portList, shown.selectedLine);

    // Every panel needs its row: the array would still compile with one missing, and the loop
    // would then follow a null member pointer.
    const std::array<std::pair<design::StatusPanel, std::string ShownWindow::*>, design::statusPanelCount> panels = {{
        {design::portPanel, &ShownWindow::portPanel},
        {design::linkPanel, &ShownWindow::linkPanel},
        {design::powerPanel, &ShownWindow::powerPanel},
        {design::voltagePanel, &ShownWindow::voltagePanel},
        {design::identityPanel, &ShownWindow::identityPanel},
    }};
    for (const auto& [panel, text] : panels) {
        if (m_surface.panelText(panel) != shown.*text)
            m_surface.setPanelText(panel, shown.*text);
    }
    if (m_surface.text(Control::guidance) != shown.guidance)
        m_surface.setText(Control::guidance, shown.guidance);

    // Once shown, the expert controls stay.
    if (shown.expertVisible && !m_expertShown) {
        // Set before the call, so a draw arriving from inside it would not reveal the controls
        // again.
        m_expertShown = true;
        showExpertControls(m_surface);
    }
    if (m_surface.selectedItem(Control::supplyGroup) != shown.supplyChecked)
        m_surface.setSelectedItem(Control::supplyGroup, shown.supplyChecked);

    setEnabledKeepingFocusHarmless(m_surface, Control::activate, shown.activateEnabled);
    setEnabledKeepingFocusHarmless(m_surface, Control::supplyGroup, shown.supplyChoicesEnabled);
    setEnabledKeepingFocusHarmless(m_surface, Control::reset, shown.resetEnabled);
    setEnabledKeepingFocusHarmless(m_surface, Control::storeDefault, shown.storeDefaultEnabled);
    setEnabledKeepingFocusHarmless(m_surface, Control::powerOff, shown.powerOffEnabled);

    timePortRefresh(m_surface, shown);
    m_surface.setBusyCursor(shown.busyCursor);
}

}  // namespace window
