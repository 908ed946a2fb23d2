// Hands calls from any thread (the session's worker) to the window's thread: each call is
// queued and a message to a message-only window wakes that thread, so the calls also run
// while a message box processes messages.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

namespace winapp {

class UiDispatcher {
public:
    explicit UiDispatcher(HINSTANCE instance);  // on the window's thread
    ~UiDispatcher();
    UiDispatcher(const UiDispatcher&) = delete;
    UiDispatcher& operator=(const UiDispatcher&) = delete;

    // Runs a call later on the window's thread, without waiting for it.
    using Dispatch = std::function<void(std::function<void()>)>;
    // The function that does it; safe from any thread while this object lives.
    Dispatch dispatcher();

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void post(std::function<void()> call);
    void runQueued();

    HWND m_window = nullptr;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_calls;
};

}  // namespace winapp
