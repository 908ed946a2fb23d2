#include "Session.h"

#include "BlockingChannel.h"
#include "CableProtocol.h"
#include "NoPortCause.h"
#include "PortList.h"
#include "RunMeaning.h"
#include "ScopeExit.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <utility>
#include <variant>

namespace window {

namespace {
const std::string stoppedBeforeTheSupplyText =
    "tarvo_k7_power: the operation under way stopped before its supply command, as the signal asked; it did "
    "not switch the supply on pin 9";

void toStandardError(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}

// A run whose end is told by other means: a stop as asked, the program's exit, which says
// on standard error what it could not do.
core::RunMeaning toldElsewhere(const OperationRequest& request, const core::CableRun& found,
                               const std::exception_ptr& raised)
{
    core::RunFacts facts = factsOf(request, found);
    facts.raised = raised;
    facts.toldElsewhere = true;
    return core::meaningOf(facts);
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
      m_worker([&view, self = std::weak_ptr<Session*>(m_self)] {
          view.postToWindowThread([self] {
              if (const std::shared_ptr<Session*> session = self.lock())
                  (*session)->takeReports();
          });
      })
{
}

Session::~Session() = default;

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
    m_nodeWatches.follow(entries);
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
        if (m_running && stopWanted())
            m_worker.askStop();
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
        if (next.askAboutPort.empty())
            break;
        // A termination signal while the question is open closes the box: the close then
        // goes on as it does for a signal (tries again for a few seconds, says what it
        // left, ends with the signal's status), whatever the box answered.
        const bool retry = m_view.askRetry(next.question) || m_model.unattended();
        next = m_model.closeRetryChosen(retry);
        draw();
    }
    if (next.run)
        handOver(*next.run);  // what follows it comes with its end
    else if (next.close)
        m_view.closeWindow();
}

bool Session::stopWanted() const
{
    return m_model.state().closePending == CloseCause::Signal;
}

void Session::handOver(const OperationRequest& request)
{
    m_running = request;
    m_worker.run(request, stopWanted(), m_nodeWatches.of(request.port));
}

void Session::takeReports()
{
    if (m_takingReports)
        return;  // the box of an earlier report is open: the reports wait for its close
    m_takingReports = true;
    const ScopeExit done([this] { m_takingReports = false; });
    for (;;) {
        if (m_reports.empty())
            m_reports = m_worker.takeReports();
        if (m_reports.empty())
            return;
        const WorkerReport report = std::move(m_reports.front());
        m_reports.pop_front();
        if (auto* call = std::get_if<ProgressCall>(&report)) {
            guarded([&] { (*call)(m_progress); });
        } else if (std::holds_alternative<LinesChanged>(report)) {
            guarded([this] {
                m_model.linesChanged();
                draw();
            });
        } else {
            guarded([&] { follow(runEnded(std::get<RunOutcome>(report))); });
        }
    }
}

// The core had closed the port by the time the worker reported the run's end, however the
// run ended. Its failure is told once the model has the run's end, to whoever was at the
// screen as the run ended: the close check that follows may finish and forget that nobody is.
Requests Session::runEnded(const RunOutcome& outcome)
{
    const OperationRequest& request = outcome.request;
    const core::CableRun& found = outcome.found;
    m_running.reset();
    if (outcome.stopped) {  // a termination signal, before any supply command
        toStandardError(stoppedBeforeTheSupplyText);
        const Requests next = m_model.operationFinished(request, found,
                                                        toldElsewhere(request, found, std::make_exception_ptr(core::Interrupted())));
        draw();
        return next;
    }
    const core::RunMeaning& meaning = outcome.meaning;
    const bool unattended = m_model.unattended();
    const Requests next = m_model.operationFinished(request, found, meaning);
    draw();
    // The cause is in the guidance; the default error box follows unless the guidance tells
    // it all (a cable pulled out), or the close's question or report does.
    if (meaning.errorBoxText && !next.failureTold)
        tell(*meaning.errorBoxText, Box::Error, unattended);
    return next;
}

void Session::finishTheCloseCheckNow()
{
    const auto deadline = OperationWorker::Clock::now() + endWaitLimit;
    while (m_running && !m_takingReports) {
        if (!m_worker.waitForReport(deadline))
            return;
        takeReports();
    }
    // The box of an earlier report is open: the run at least ends before the process does.
    if (m_running)
        m_worker.waitUntilIdle(deadline);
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
    // The close check follows as for a termination signal: the run under way stops before
    // its first supply command, or goes on to its read-back after it.
    Requests next = m_model.closeRequested(CloseCause::Signal);
    ExitView view;
    ModelProgress progress(m_model, view);
    if (m_running) {
        m_worker.askStop();
        m_worker.waitUntilIdle(OperationWorker::Clock::now() + endWaitLimit);
        std::deque<WorkerReport> reports = std::exchange(m_reports, {});
        for (WorkerReport& report : m_worker.takeReports())
            reports.push_back(std::move(report));
        for (WorkerReport& report : reports) {
            if (auto* call = std::get_if<ProgressCall>(&report)) {
                (*call)(progress);
                continue;
            }
            if (std::holds_alternative<LinesChanged>(report)) {
                m_model.linesChanged();
                continue;
            }
            const RunOutcome& outcome = std::get<RunOutcome>(report);
            next = m_model.operationFinished(
                outcome.request, outcome.found,
                outcome.stopped ? toldElsewhere(outcome.request, outcome.found, std::make_exception_ptr(core::Interrupted()))
                                : outcome.meaning);
            m_running.reset();
        }
    }
    const bool cutShort = m_running.has_value();
    if (cutShort) {
        // Still running (or its end not reported): how far it got is not known. One that may switch a supply on
        // counts as having sent its command, and no read-back counts after it.
        core::CableRun unknown;
        unknown.port = m_running->port;
        unknown.opened = true;
        unknown.supplyCommandSent = m_running->operation != Operation::PowerOff;
        // Cut by the exit, not stopped as asked: its supply command may have gone out.
        const std::exception_ptr exit = std::make_exception_ptr(std::runtime_error("the program ended during the run"));
        next = m_model.operationFinished(*m_running, unknown, toldElsewhere(*m_running, unknown, exit));
    } else if (!m_running && !next.run && m_model.state().closeRetryPort) {
        next = m_model.closeRetryChosen(true);  // the display went while the user was asked
    }

    core::BlockingChannel cable(progress);
    core::CommandChannel& channel = cable.channel;
    if (cutShort)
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
        std::exception_ptr failure;
        try {
            runOnCable(channel, request, found);
        } catch (const std::exception& raised) {
            if (!view.retrying)
                toStandardError(raised.what());
            failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
        }
        next = m_model.operationFinished(request, found, toldElsewhere(request, found, failure));
    }
}

}  // namespace window
