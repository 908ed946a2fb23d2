// The native window's shell around the window model: hands the model what the user does
// and what the cable operations report, runs the operations the model asks for on the
// core (waiting in the window's 20 ms slices), and draws what the model shows after every
// call. Every decision is the model's; the cable operations are the core's.
#pragma once

#include "CommandChannel.h"
#include "MainFrame.h"
#include "MessagePump.h"
#include "ModelProgress.h"
#include "SerialPort.h"
#include "SlicedWaiting.h"
#include "UiDispatcher.h"
#include "WindowEvents.h"
#include "WindowModel.h"

#include <functional>
#include <optional>
#include <string>

namespace winapp {

class WindowShell : public WindowEvents, private window::ProgressView {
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
    void closeAsked() override;
    void sessionEndAsked() override;
    void sessionEnded(bool ending) override;

private:
    // What a running operation's reports need of the window besides the model.
    void tellOpenFailure(const std::string& message) override;
    void beep() override;

    // Runs a handler so that no exception leaves it into Windows' message dispatch: a
    // failure shows the default error box, as the window system's own loop would.
    void guarded(const std::function<void()>& handler);
    void startOperation(const std::optional<window::OperationRequest>& request);
    // Runs the operations the model asks for, one after the other, then closes the
    // window when the model lets it go.
    void follow(window::Requests requests);
    window::Requests runOperation(const window::OperationRequest& request);
    void listPorts();
    void draw() override;
    void tell(const std::string& text, bool isError);  // a box, or standard error when nobody is at the screen

    MainFrame m_frame;
    UiDispatcher m_dispatcher;
    MessagePump m_pump;
    // The waits of the operations: the window's messages go on in slices, and the serial
    // component's events end a wait at once; made before the component that wakes them.
    core::SlicedWaiting m_waiting;
    serial::SerialPort m_comm;
    window::WindowModel m_model;
    window::ModelProgress m_progress{m_model, *this};
    core::CommandChannel m_channel;
    std::optional<window::ShownWindow> m_drawn;  // what the window shows now
};

}  // namespace winapp
