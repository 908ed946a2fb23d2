// What a window does to its own controls, a few calls per control of the design
// (WindowDesign.h), so that drawing what the model shows, the reveal of the expert
// controls, the focus rule and the refresh's timing are written once (WindowDrawing.h,
// ExpertReveal.h) and each toolkit implements only these calls. No toolkit, no Windows
// headers.
#pragma once

#include "WindowDesign.h"

#include <string>
#include <vector>

namespace window {

// How the focus comes to a control: the window moves it on its own (an edit keeps its text
// unselected), or the user's keys sent it there (as a dialog moves it: a toolkit marks the
// focus for keyboard use).
enum class FocusWay { program, keyboard };

class ControlSurface {
public:
    using Control = design::Control;

    // What a control shows, and the same to be shown: the guidance, a caption, a status
    // panel, the port list's lines. Texts are one byte per character, as the core gives
    // them; the port list's lines are UTF-8 (a product string may carry any character).
    virtual std::string text(Control control) const = 0;
    virtual void setText(Control control, const std::string& text) = 0;
    virtual std::string panelText(design::StatusPanel panel) const = 0;
    virtual void setPanelText(design::StatusPanel panel, const std::string& text) = 0;
    virtual std::vector<std::string> lines(Control list) const = 0;
    virtual void setLines(Control list, const std::vector<std::string>& lines) = 0;

    // The item a control shows chosen: the port list's selected line, the supply group's
    // checked option; -1: none.
    virtual int selectedItem(Control control) const = 0;
    virtual void setSelectedItem(Control control, int item) = 0;

    // A group enables and shows its options with it.
    virtual void setEnabled(Control control, bool enabled) = 0;
    virtual void setVisible(Control control, bool visible) = 0;

    // The focus on `control`, or on its item `item` (a supply option); whether the control
    // or one of its items has it.
    virtual void giveFocus(Control control, int item, FocusWay way) = 0;
    virtual bool hasFocus(Control control) const = 0;

    // The whole window, frame included, at least `outerWidth` design pixels wide (the
    // window scales them to its screen); a window already wider stays as it is.
    virtual void widenTo(int outerWidth) = 0;
    // The hourglass while an operation holds the cable.
    virtual void setBusyCursor(bool busy) = 0;
    // The port list's refresh timer: it ticks every `intervalMs` while running, each tick an
    // event the window hands to its session. A timer that runs already keeps its rhythm.
    virtual void setRefreshTimer(bool running, int intervalMs) = 0;

protected:
    ~ControlSurface() = default;
};

}  // namespace window
