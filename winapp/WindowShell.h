// The native window's side of the window's session (window/Session.h): hands the session
// what the user does and supplies what only this window can do (draw what the model shows,
// its boxes and beep, a call on its thread, its close). Every decision is
// the model's; running the cable operations is the session's.
#pragma once

#include "MainFrame.h"
#include "MessagePump.h"
#include "Session.h"
#include "UiDispatcher.h"
#include "View.h"
#include "WindowDrawing.h"
#include "WindowEvents.h"

#include <functional>
#include <string>

namespace winapp {

class WindowShell : public WindowEvents, private window::View {
public:
    explicit WindowShell(HINSTANCE instance);
    WindowShell(const WindowShell&) = delete;
    WindowShell& operator=(const WindowShell&) = delete;

    // Shows the window and runs its messages until it closes; the exit code.
    int run(int showCommand);

    // WindowEvents
    void shown() override;
    void activateClicked() override;
    void supplyChoiceClicked(int item) override;
    void resetClicked() override;
    void storeDefaultClicked() override;
    void powerOffClicked() override;
    void portChosen() override;
    void portsMayHaveChanged() override;
    void expertControlsAsked(bool byKeyboard) override;
    void dialogKeyPressed(window::DialogKey key, bool pushButtonFocused) override;
    void closeAsked() override;
    void sessionEndAsked() override;
    void sessionEnded(bool ending) override;

private:
    // window::View
    void draw(const window::ShownWindow& shown) override;
    void messageBox(const std::string& text) override;
    void errorBox(const std::string& text) override;
    bool askRetry(const std::string& question) override;
    void beep() override;
    void postToWindowThread(std::function<void()> call) override;
    void closeWindow() override;

    MainFrame m_frame;
    window::WindowDrawing m_drawing{m_frame};
    UiDispatcher m_dispatcher;
    UiDispatcher::Dispatch m_toWindowThread;
    MessagePump m_pump;
    window::Session m_session{*this};  // last: it goes first, while the window still serves it
};

}  // namespace winapp
