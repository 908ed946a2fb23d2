// The window's message loop, with the window's keyboard handling (tab order, accelerators).
// Nothing else runs messages: the cable operations run on the session's worker thread, so
// no wait of theirs runs a loop of its own.
#pragma once

#include <windows.h>

#include <functional>

namespace winapp {

class MessagePump {
public:
    // `keyboard` takes a message first; true when it was handled (IsDialogMessage and
    // the accelerators).
    explicit MessagePump(std::function<bool(MSG&)> keyboard) : m_keyboard(std::move(keyboard)) {}

    // Until the quit; its exit code.
    int run();

private:
    std::function<bool(MSG&)> m_keyboard;
};

}  // namespace winapp
