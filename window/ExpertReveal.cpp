#include "ExpertReveal.h"

#include <algorithm>

namespace window {

using design::Control;

void expertControlsAsked(Session& session, ControlSurface& surface, RevealWay way)
{
    session.expertRevealed();
    if (way == RevealWay::keyboard)
        session.guarded([&surface] { focusIntoSupplyChoices(surface); });
}

void showExpertControls(ControlSurface& surface)
{
    for (const design::ControlDesign& designed : design::controls) {
        if (designed.expert)
            surface.setVisible(designed.control, true);
    }
    surface.widenTo(design::expertOuterWidth);
}

void focusIntoSupplyChoices(ControlSurface& surface)
{
    const int checked = surface.selectedItem(Control::supplyGroup);
    surface.giveFocus(Control::supplyGroup, std::max(checked, 0), FocusWay::keyboard);
}

}  // namespace window
