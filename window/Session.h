// One session behind every window: it owns the window model, the worker thread that runs
// the cable operations the model asks for (core::runOperation on the worker's own serial
// port, waits and command channel) and what those operations report to it. It takes the
// user's events, hands each operation to the worker, takes what the worker reports on the
// window's thread (the window never waits for the cable), follows what the model decides
// after each run, guards every handler, sends failures to standard error when nobody is
// at the screen and lists the ports. A window (Qt, native Windows) supplies only its own
// few calls (View.h) and hands its events on.
//
//   class MyWindow : private window::View { window::Session m_session{*this}; ... };
//   void MyWindow::onActivateButton() { m_session.activateClicked(); }
//
// No toolkit, no Windows headers.
#pragma once

#include "CommandChannel.h"
#include "ModelProgress.h"
#include "OperationWorker.h"
#include "PortNodeWatches.h"
#include "View.h"
#include "WindowModel.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace window {

class Session : private ProgressView {
public:
    // The longest the window's thread waits for the cable where the platform ends the
    // process as soon as it lets go (the end of the desktop session on Windows, the exit
    // after the display went away): the run under way, and for the session's end the close
    // check's switch-off after it.
    static constexpr std::chrono::seconds endWaitLimit{12};

    // `view` outlives the session; nothing of it is called before the first event.
    explicit Session(View& view);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    const WindowModel& model() const { return m_model; }
    // The channel the operations use, on the worker's serial port and waits; for a caller
    // while no operation runs.
    core::CommandChannel& channel() { return m_worker.channel(); }
    const core::CommandChannel& channel() const { return m_worker.channel(); }

    // Draws what the model shows now (the window's first drawing, say).
    void draw() override;

    // The user's and the window's events. Each runs guarded (guarded()) and draws what
    // changed; an operation it starts runs on the worker, and what it reports is drawn as
    // the window's thread takes it.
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
    // The platform ends the process as soon as the window's thread lets go (Windows'
    // WM_ENDSESSION): waits, at most endWaitLimit, for the running operation and the close
    // check's switch-off after it, taking their reports meanwhile.
    void finishTheCloseCheckNow();
    // The window has closed; shown again, it starts from its state as it was.
    void windowClosed();

    // Runs `handler` so that no failure leaves it: a failure is told as the default error
    // box would tell it, or on standard error when nobody is at the screen. False then.
    bool guarded(const std::function<void()>& handler);

    // The program ends without its close check (the toolkit calls exit() after the display
    // went away): lets the running operation end (stopped before its supply command, as a
    // termination signal stops it; at most endWaitLimit), then switches off what the close
    // check would, on a port of its own with plain blocking waits, telling only standard
    // error. The window is not touched.
    void switchOffAtExit();

private:
    // ProgressView: what a running operation's reports need besides drawing.
    void tellOpenFailure(const std::string& message) override;
    void beep() override;

    enum class Box { Message, Error };
    // A box, or standard error when nobody is at the screen (as `unattended` says).
    void tell(const std::string& text, Box box, bool unattended);
    void listPorts();
    void start(const std::optional<OperationRequest>& request);
    // Follows what the model asks for: its question, its report, the next operation (handed
    // to the worker), or the window's close when the model lets it go.
    void follow(Requests next);
    void handOver(const OperationRequest& request);
    // A termination signal waits for the running operation: it stops before its first
    // supply command, as tarvo_k7_ctl does.
    bool stopWanted() const;
    // On the window's thread: what the worker reported, in its order. A box shown for one
    // report holds the later ones back until it is closed.
    void takeReports();
    Requests runEnded(const RunOutcome& outcome);

    View& m_view;
    WindowModel m_model;
    ModelProgress m_progress{m_model, *this};
    // A watch on each listed port's node, whose vouch spares an operation's open the look for
    // other holders; safe to use from any thread. Made before the worker that uses it.
    core::PortNodeWatches m_nodeWatches;
    // Calls posted to the window's thread hold it weakly: they do nothing once it is gone.
    std::shared_ptr<Session*> m_self = std::make_shared<Session*>(this);
    OperationWorker m_worker;
    // The operation handed to the worker, until the window's thread has taken its end.
    std::optional<OperationRequest> m_running;
    // Taken from the worker, not yet handled (a box of an earlier one is open).
    std::deque<WorkerReport> m_reports;
    bool m_takingReports = false;
    // Closes asked for with nobody at the screen (a signal, the session's end), so far: a
    // box open while one came was closed by it, unread.
    int m_unattendedCloses = 0;
};

}  // namespace window
