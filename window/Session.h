// One session behind every window: it owns the serial port, the waits, the command channel,
// the window model and what the running operations report to it. It takes the user's
// events, runs the cable operations the model asks for (core::runOperation), follows what
// the model decides after each, guards every handler, sends failures to standard error when
// nobody is at the screen, lists the ports and follows the port's lines. A window (Qt,
// native Windows) supplies only its own few calls (View.h) and hands its events on.
//
//   class MyWindow : private window::View { window::Session m_session{*this}; ... };
//   void MyWindow::onActivateButton() { m_session.activateClicked(); }
//
// No toolkit, no Windows headers.
#pragma once

#include "CommandChannel.h"
#include "ModelProgress.h"
#include "SerialPort.h"
#include "SlicedWaiting.h"
#include "View.h"
#include "WindowModel.h"

#include <functional>
#include <optional>
#include <string>

namespace window {

class Session : private ProgressView {
public:
    // `view` outlives the session; nothing of it is called before the first event.
    explicit Session(View& view);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    const WindowModel& model() const { return m_model; }
    // The channel the operations use, on the session's serial port and waits.
    core::CommandChannel& channel() { return m_channel; }
    const core::CommandChannel& channel() const { return m_channel; }

    // Draws what the model shows now (the window's first drawing, say).
    void draw() override;

    // The user's and the window's events. Each runs guarded (guarded()) and draws what
    // changed; an operation runs to its end inside the call, the window's messages going
    // on in its waits.
    void windowShown();          // the port list's first refresh
    void portsMayHaveChanged();  // the refresh's tick, or a device came or went
    void portChosen(int line);
    void activateClicked();
    void supplyChoiceClicked(int item);
    void resetClicked();
    void storeDefaultClicked();
    void powerOffClicked();
    void expertRevealed();
    // A close request (the user), a termination signal or the end of the desktop session:
    // the close check runs now or once the running operation ends; closeWindow() follows
    // when the window may go.
    void closeRequested(CloseCause cause);
    // The session did not end after all (the user cancelled the log-off).
    void sessionGoesOn();
    // The window has closed; shown again, it starts from its state as it was.
    void windowClosed();

    // Runs `handler` so that no failure leaves it: a failure is told as the default error
    // box would tell it, or on standard error when nobody is at the screen. False then.
    bool guarded(const std::function<void()>& handler);

    // The program ends without its close check (the toolkit calls exit() after the display
    // went away): switches off what the close check would, on a port of its own with plain
    // blocking waits, telling only standard error. The window is not touched.
    void switchOffAtExit();

private:
    // ProgressView: what a running operation's reports need besides drawing.
    void tellOpenFailure(const std::string& message) override;
    void beep() override;

    enum class Box { Message, Error };
    // A box, or standard error when nobody is at the screen (as `unattended` says).
    void tell(const std::string& text, Box box, bool unattended);
    void listPorts();
    void followLines();
    void start(const std::optional<OperationRequest>& request);
    // Runs the operations the model asks for, one after the other, then closes the window
    // when the model lets it go.
    void follow(Requests next);
    Requests runRequested(const OperationRequest& request);

    View& m_view;
    serial::SerialPort m_port;
    // The waits of the operations: the window's messages go on in slices, and a wait ends
    // as soon as what it waits for is there.
    core::SlicedWaiting m_waiting;
    WindowModel m_model;
    ModelProgress m_progress{m_model, *this};
    core::CommandChannel m_channel;
    // The DSR and CTS lines as the waits last read them in this run (bit 0 DSR, bit 1 CTS).
    std::optional<int> m_lines;
    // The operation under way and what it found so far, for a program that ends in it.
    const OperationRequest* m_running = nullptr;
    core::CableRun* m_runningFound = nullptr;
    // Closes asked for with nobody at the screen (a signal, the session's end), so far: a
    // box open while one came was closed by it, unread.
    int m_unattendedCloses = 0;
};

}  // namespace window
