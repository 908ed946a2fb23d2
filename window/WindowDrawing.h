// Draws what the model shows (StateRules.h) on a window's controls through the few calls
// the window implements (ControlSurface.h), the same way for every window. Only a control
// that shows other than the model is drawn again: a steady port list keeps its scroll
// position, and a screen reader hears only the news.
#pragma once

#include "ControlSurface.h"
#include "StateRules.h"

namespace window {

class WindowDrawing {
public:
    // `surface` outlives the drawing.
    explicit WindowDrawing(ControlSurface& surface) : m_surface(surface) {}

    void draw(const ShownWindow& shown);

private:
    ControlSurface& m_surface;
    bool m_expertShown = false;
};

}  // namespace window
