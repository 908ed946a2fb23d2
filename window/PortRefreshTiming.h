// The port list's refresh: the window looks for ports that came or went once a second,
// while the model runs the refresh (Activate's run pauses it).
#pragma once

#include "ControlSurface.h"
#include "StateRules.h"

namespace window {

inline constexpr int portRefreshIntervalMs = 1000;

inline void timePortRefresh(ControlSurface& surface, const ShownWindow& shown)
{
    surface.setRefreshTimer(shown.portRefreshRunning, portRefreshIntervalMs);
}

}  // namespace window
