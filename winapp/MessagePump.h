// Runs the window messages that are pending, from the main loop or from inside a wait of a
// cable operation, with the window's keyboard handling (tab order, accelerators). A quit
// met inside a wait is kept for the main loop, which ends when the operation is over.
#pragma once

#include <windows.h>

#include <functional>

namespace winapp {

class MessagePump {
public:
    // `keyboard` takes a message first; true when it was handled (IsDialogMessage and
    // the accelerators).
    explicit MessagePump(std::function<bool(MSG&)> keyboard) : m_keyboard(std::move(keyboard)) {}

    // Runs every pending message, then returns.
    void runPending();
    // While held, runPending() runs nothing: a message sent from outside (WM_ENDSESSION)
    // would run inside the wait that called it, whatever filter PeekMessage is given, and
    // the process may end as soon as its handler returns. The main loop takes them all.
    void holdMessages(bool hold) { m_held = hold; }
    // The main loop: until the quit; its exit code.
    int run();

private:
    void dispatch(MSG& message);

    std::function<bool(MSG&)> m_keyboard;
    bool m_held = false;
    bool m_quitSeen = false;
    int m_quitCode = 0;
};

}  // namespace winapp
