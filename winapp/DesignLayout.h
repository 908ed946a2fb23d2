// What the Windows window adds to the shared design (window/WindowDesign.h): the control
// identifiers, in the Tab order, and the status panels by name. Places, captions and tool
// tips are the design's, in pixels at 100 % (96 dpi); the window scales them by the
// monitor's DPI.
#pragma once

#include "WindowDesign.h"

namespace winapp {

namespace design = window::design;

// Control identifiers, in tab order where they take the focus.
enum ControlId : int {
    portListLabelId = 100,
    storeDefaultId,
    activateId,
    resetId,
    exitId,
    supplyGroupId,
    firstSupplyOptionId,  // the options follow, "Stop" first
    portListId = firstSupplyOptionId + design::supplyOptionCount,
    powerOffId,
    guidanceId,
    statusBarId,
    expertKeysId,  // the accelerator that reveals the expert controls
};

constexpr ControlId idOf(design::Control control)
{
    switch (control) {
    case design::Control::storeDefault: return storeDefaultId;
    case design::Control::activate: return activateId;
    case design::Control::reset: return resetId;
    case design::Control::exit: return exitId;
    case design::Control::supplyGroup: return supplyGroupId;
    case design::Control::portListLabel: return portListLabelId;
    case design::Control::portList: return portListId;
    case design::Control::powerOff: return powerOffId;
    case design::Control::guidance: return guidanceId;
    case design::Control::statusBar: return statusBarId;
    }
    return statusBarId;
}

inline constexpr int supplyOptionCount = design::supplyOptionCount;

// Status panels, left to right.
using design::StatusPanel;
using enum design::StatusPanel;
inline constexpr int statusPanelCount = int(design::statusPanelCount);

}  // namespace winapp
