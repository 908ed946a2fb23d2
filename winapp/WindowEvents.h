// What the user does in the window, as the window hands it on. The window itself only
// draws; whoever implements this decides and runs the cable operations.
#pragma once

#include "DialogKeys.h"

namespace winapp {

class WindowEvents {
public:
    virtual ~WindowEvents() = default;
    virtual void shown() = 0;
    virtual void activateClicked() = 0;
    virtual void supplyChoiceClicked(int item) = 0;
    virtual void resetClicked() = 0;
    virtual void storeDefaultClicked() = 0;
    virtual void powerOffClicked() = 0;
    virtual void portChosen() = 0;
    virtual void portsMayHaveChanged() = 0;  // the refresh timer, or a device came or went
    virtual void expertControlsAsked(bool byKeyboard) = 0;
    // Enter or Escape that no control took; `pushButtonFocused` as window/DialogKeys.h has it.
    virtual void dialogKeyPressed(window::DialogKey key, bool pushButtonFocused) = 0;
    // Closing by the user (title bar, Alt+F4, Exit). The window stays until told to go.
    virtual void closeAsked() = 0;
    // Windows asks whether the session may end (log-off, shutdown); then it ends it, or
    // the user cancelled and it goes on.
    virtual void sessionEndAsked() = 0;
    virtual void sessionEnded(bool ending) = 0;
};

}  // namespace winapp
