// Where the focus goes when the control that has it is disabled.
#pragma once

#include "ControlSurface.h"

namespace window {

// Enables or disables `control`; one that had the focus as it is disabled hands it to the
// read-only guidance text.
void setEnabledKeepingFocusHarmless(ControlSurface& surface, design::Control control, bool enabled);

}  // namespace window
