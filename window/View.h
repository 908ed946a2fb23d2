// What a window supplies of its own to the session (Session.h): drawing what the model
// shows, its boxes and beep, a call on its own thread, and its close. Everything else (the
// port, the waits, the operations, the close policy) is the session's, the same for every
// window. No toolkit, no Windows headers.
#pragma once

#include "StateRules.h"

#include <functional>
#include <string>

namespace window {

class View {
public:
    // Shows `shown` on the controls. The window's own changes to its controls raise no
    // user events meanwhile.
    virtual void draw(const ShownWindow& shown) = 0;
    // The plain message box (text and OK), the default error box (error icon and OK), and
    // the warning with Retry and Cancel (true for Retry), each with the application title.
    // Texts are one byte per character.
    virtual void messageBox(const std::string& text) = 0;
    virtual void errorBox(const std::string& text) = 0;
    virtual bool askRetry(const std::string& question) = 0;
    virtual void beep() = 0;
    // Runs `call` on the window's thread soon, also while a box of the window is open;
    // callable from any thread, returns without waiting.
    virtual void postToWindowThread(std::function<void()> call) = 0;
    // The close check let the window go: close it (or end the program, where it was asked
    // to end).
    virtual void closeWindow() = 0;

protected:
    ~View() = default;
};

}  // namespace window
