#include "Session.h"

#include "BlockingChannel.h"
#include "CableOperation.h"
#include "CableProtocol.h"
#include "FailureLine.h"
#include "NoPortCause.h"
#include "PortList.h"
#include "Unplugged.h"

#include <cstdio>
#include <exception>

namespace window {

namespace {
const std::string stoppedBeforeTheSupplyText =
    "tarvo_k7_power: the operation under way stopped before its supply command, as the signal asked; it did "
    "not switch the supply on pin 9";

void toStandardError(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}

// Runs the operation the model asked for on `channel`, the session's or the exit's own.
void runOnCable(core::CommandChannel& channel, const OperationRequest& request, core::CableRun& found)
{
    core::runOperation(channel, request.operation, request.port, found, request.supplyItem,
                       request.identifyFirst ? core::FirstIdentify::Yes : core::FirstIdentify::No);
}

// Nothing is drawn at exit; why a port did not open goes to standard error, once: not again
// at each retry.
struct ExitView : ProgressView {
    bool retrying = false;
    void draw() override {}
    void tellOpenFailure(const std::string& message) override
    {
        if (!retrying)
            toStandardError(message);
    }
    void beep() override {}
};
}  // namespace

Session::Session(View& view)
    : m_view(view),
      m_waiting(m_port, [&view] { view.processPendingMessages(); }, [this] { followLines(); }),
      m_channel(m_port, m_waiting, m_progress)
{
    // A termination signal that waits for the running operation stops it before its first
    // supply command, as tarvo_k7_ctl does: the program on its way out switches nothing
    // on. The close check's own switch-off is never stopped.
    m_channel.setStopRequest([this](const std::string&) {
        const WindowState& state = m_model.state();
        return m_running && !m_running->forClose && state.closePending == CloseCause::Signal;
    });
}

Session::~Session() = default;

// Read at the start of each wait and at each of its slices, the first time before the run's
// first command: a DSR or CTS line that changed during the run, while its port is open, runs
// the state rules again. A line that cannot be read is the running operation's to report.
void Session::followLines()
{
    if (!m_port.isOpen())
        return;
    int lines = 0;
    try {
        lines = (m_port.isDsrOn() ? 1 : 0) | (m_port.isCtsOn() ? 2 : 0);
    } catch (const serial::SerialError&) {
        return;
    }
    const bool changed = m_lines && *m_lines != lines;
    m_lines = lines;
    if (changed) {
        guarded([this] {
            m_model.linesChanged();
            draw();
        });
    }
}

void Session::draw()
{
    m_view.draw(m_model.shown());
}

bool Session::guarded(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception& failure) {
        tell(failure.what(), Box::Error, m_model.unattended());
    } catch (...) {
        tell("Unexpected failure", Box::Error, m_model.unattended());
    }
    return false;
}

// A termination signal that comes while a box is open closes it (the window does that):
// nobody may have read it, so its text goes to standard error too.
void Session::tell(const std::string& text, Box box, bool unattended)
{
    if (unattended) {
        toStandardError(text);
        return;
    }
    const int unattendedBefore = m_unattendedCloses;
    if (box == Box::Error)
        m_view.errorBox(text);
    else
        m_view.messageBox(text);
    if (m_unattendedCloses != unattendedBefore)
        toStandardError(text);
}

void Session::listPorts()
{
    const std::vector<ports::PortEntry> entries = core::presentUsbSerialPorts();
    if (m_model.portsListed(entries, entries.empty() ? noPortCauseNow() : std::string()))
        draw();
}

void Session::windowShown()
{
    guarded([this] { listPorts(); });
}

// Activate pauses the refresh for its run; a device that came or went then waits for the
// refresh to go on.
void Session::portsMayHaveChanged()
{
    guarded([this] {
        if (m_model.shown().portRefreshRunning)
            listPorts();
    });
}

void Session::portChosen(int line)
{
    guarded([this, line] {
        m_model.portChosen(line);
        draw();
    });
}

void Session::activateClicked()
{
    guarded([this] { start(m_model.activateClicked()); });
}

// A click on the option already checked chooses nothing new. While an operation runs the
// click is turned away, and the option shows it until the operation's next report is drawn.
void Session::supplyChoiceClicked(int item)
{
    guarded([this, item] {
        if (item == m_model.shown().supplyChecked || m_model.state().busy)
            return;
        start(m_model.supplyChoiceClicked(item));
    });
}

void Session::resetClicked()
{
    guarded([this] { start(m_model.resetClicked()); });
}

void Session::storeDefaultClicked()
{
    guarded([this] { start(m_model.storeDefaultClicked()); });
}

void Session::powerOffClicked()
{
    guarded([this] { start(m_model.powerOffClicked()); });
}

void Session::expertRevealed()
{
    guarded([this] {
        m_model.expertRevealed();
        draw();
    });
}

void Session::closeRequested(CloseCause cause)
{
    if (cause != CloseCause::User)
        ++m_unattendedCloses;
    guarded([this, cause] {
        const Requests next = m_model.closeRequested(cause);
        draw();
        follow(next);
    });
}

void Session::sessionGoesOn()
{
    guarded([this] {
        m_model.sessionGoesOn();
        draw();
    });
}

void Session::windowClosed()
{
    m_model.windowClosed();
}

void Session::start(const std::optional<OperationRequest>& request)
{
    draw();  // the gate turned it away (the guidance may say why), or the busy cursor
    follow(Requests::toRun(request));
}

void Session::follow(Requests next)
{
    for (;;) {
        if (!next.stillOnReport.empty())
            toStandardError(next.stillOnReport);
        if (!next.askAboutPort.empty()) {
            // A termination signal while the question is open closes the box: the close
            // then goes on as it does for a signal (tries again for a few seconds, says
            // what it left, ends with the signal's status), whatever the box answered.
            const bool retry = m_view.askRetry(next.question) || m_model.unattended();
            next = m_model.closeRetryChosen(retry);
            draw();
            continue;
        }
        if (!next.run)
            break;
        next = runRequested(*next.run);
    }
    if (next.close)
        m_view.closeWindow();
}

// Each operation runs to its end inside its own waits; the core has closed the port by the
// time it returns, however the run ended. Its failure is told once the model has the run's
// end, to whoever was at the screen as the run ended: the close check that follows may
// finish and forget that nobody is.
Requests Session::runRequested(const OperationRequest& request)
{
    if (request.delayMs > 0)
        m_channel.pause(request.delayMs);  // the port is closed: a pause that keeps the window going
    core::CableRun found;
    std::exception_ptr failure;
    bool stopped = false;
    m_running = &request;
    m_runningFound = &found;
    m_lines.reset();  // the lines as this run's open finds them are its first
    try {
        runOnCable(m_channel, request, found);
    } catch (const core::Interrupted&) {
        stopped = true;  // a termination signal, before any supply command
    } catch (...) {
        failure = std::current_exception();
    }
    m_running = nullptr;
    m_runningFound = nullptr;
    if (stopped) {
        toStandardError(stoppedBeforeTheSupplyText);
        const Requests next = m_model.operationFinished(request, found, true);
        draw();
        return next;
    }
    const bool unattended = m_model.unattended();
    const bool wentWrong = failure || !found.detected;
    const bool portGone = wentWrong && core::unpluggedDuring(found, m_channel.lostThePort());
    // Its cable gone, a port's supply feeds nothing: nothing is left to switch off there.
    const bool cableGone = wentWrong && !core::isPresentUsbSerialPort(request.port);
    const RunEnd end = runEndOf({found, m_channel.openFailure(), m_channel.openFailureText(), failure, portGone});
    const Requests next = m_model.operationFinished(request, found, failure != nullptr, end.causeLine, cableGone);
    draw();
    // The cause is in the guidance; the default error box follows unless the guidance tells
    // it all (a cable pulled out), or the close's question or report does.
    if (end.errorBoxText && !next.failureTold)
        tell(*end.errorBoxText, Box::Error, unattended);
    return next;
}

// The port name in the message is the one-byte form the port was opened by. The close's
// retries with nobody at the screen tell it once, at the first try.
void Session::tellOpenFailure(const std::string& message)
{
    draw();
    if (m_running && m_running->forClose && m_running->delayMs > 0)
        return;
    tell(message, Box::Message, m_model.unattended());
}

void Session::beep()
{
    m_view.beep();
}

void Session::switchOffAtExit()
{
    // The run under way (exit() came from inside one of its waits) holds the port: it
    // ends here, cut short, and the close check follows as for a termination signal.
    if (m_channel.isOpen())
        m_channel.close();
    Requests next = m_model.closeRequested(CloseCause::Signal);
    if (m_running) {
        // How far it got is not known: one that may switch a supply on counts as having
        // sent its command, and no read-back counts after it.
        core::CableRun cutShort = *m_runningFound;
        if (m_running->operation != Operation::PowerOff) {
            cutShort.supplyCommandSent = true;
            cutShort.detected = false;
        }
        next = m_model.operationFinished(*m_running, cutShort, true);
    } else if (!next.run && m_model.state().closeRetryPort) {
        next = m_model.closeRetryChosen(true);  // the display went while the user was asked
    }

    ExitView view;
    ModelProgress progress(m_model, view);
    core::BlockingChannel cable(progress);
    core::CommandChannel& channel = cable.channel;
    if (m_running)
        channel.pause(CableProtocol::Pause::afterSwitching);  // the cut run's last command gets its pause
    for (;;) {
        if (!next.stillOnReport.empty())
            toStandardError(next.stillOnReport);
        if (!next.run)
            return;
        const OperationRequest request = *next.run;
        view.retrying = request.delayMs > 0;
        if (view.retrying)
            channel.pause(request.delayMs);
        core::CableRun found;
        bool failed = false;
        try {
            runOnCable(channel, request, found);
        } catch (const std::exception& failure) {
            if (!view.retrying)
                toStandardError(failure.what());
            failed = true;
        } catch (...) {
            failed = true;
        }
        next = m_model.operationFinished(request, found, failed);
    }
}

}  // namespace window
