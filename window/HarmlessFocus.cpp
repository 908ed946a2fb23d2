#include "HarmlessFocus.h"

namespace window {

// A control that disables itself while it has the focus would hand it on along the Tab
// order, to Exit after Activate: one stray Space would then close the window and switch the
// relay off; on the port list one stray arrow would choose another port (or none) and hide
// the supply it left on. The read-only guidance text takes the focus instead: no single
// key there changes the choice or the supply, and a screen reader reads the news. Its text
// is not selected, as it would be after Tab: the user did not go there.
void setEnabledKeepingFocusHarmless(ControlSurface& surface, design::Control control, bool enabled)
{
    if (!enabled && surface.hasFocus(control))
        surface.giveFocus(design::Control::guidance, -1, FocusWay::program);
    surface.setEnabled(control, enabled);
}

}  // namespace window
