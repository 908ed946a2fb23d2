#include "WindowShell.h"

#include "Activation.h"
#include "FailureLine.h"
#include "NoPortCause.h"
#include "PortList.h"
#include "SupplyOperation.h"

#include <cstdio>
#include <exception>

namespace winapp {
namespace {
// The core's supply command for a requested operation; Activate has none.
core::SupplyCommand supplyCommandFor(const window::OperationRequest& request)
{
    switch (request.operation) {
    case window::Operation::SupplyChoice: return core::supplyChoice(request.supplyItem);
    case window::Operation::Reset: return core::resetSupply;
    case window::Operation::StoreDefault: return core::storeDefault;
    case window::Operation::PowerOff:
    case window::Operation::Activate: break;
    }
    return core::powerOff;
}
}  // namespace

WindowShell::WindowShell(HINSTANCE instance)
    : m_frame(instance, *this),
      m_dispatcher(instance),
      m_pump([this](MSG& message) { return m_frame.takeKeyboardMessage(message); }),
      m_waiting(m_dispatcher.dispatcher(), [this] { m_pump.runPending(); }),
      m_comm(m_waiting.dispatcher()),
      m_channel(m_comm, m_waiting, m_progress)
{
    m_waiting.watch(m_comm);
    // A line that changes while no operation reads it: the state rules run again.
    const auto linesChanged = [this](SerialPort*) {
        guarded([this] {
            m_model.linesChanged();
            draw();
        });
    };
    m_comm.onCtsChanged = linesChanged;
    m_comm.onDsrChanged = linesChanged;
}

int WindowShell::run(int showCommand)
{
    if (!m_frame.create(showCommand))
        return 1;
    return m_pump.run();
}

void WindowShell::guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& failure) {
        tell(failure.what(), true);
    } catch (...) {
        tell("Unexpected failure", true);
    }
}

void WindowShell::tell(const std::string& text, bool isError)
{
    if (m_model.unattended()) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return;
    }
    if (isError)
        m_frame.errorBox(text);
    else
        m_frame.messageBox(text);
}

void WindowShell::shown()
{
    guarded([this] { listPorts(); });
}

void WindowShell::listPorts()
{
    const std::vector<std::string> entries = core::entryLines(core::presentUsbSerialPorts());
    m_model.portsListed(entries, entries.empty() ? window::noPortCauseNow() : std::string());
    draw();
}

void WindowShell::portsMayHaveChanged()
{
    // Activate pauses the refresh for its run; a device that came or went then waits for
    // the next refresh like the timer's tick.
    guarded([this] {
        if (m_model.shown().portRefreshRunning)
            listPorts();
    });
}

void WindowShell::portChosen()
{
    guarded([this] {
        m_model.portChosen(m_frame.selectedPort());
        draw();
    });
}

void WindowShell::activateClicked()
{
    guarded([this] { startOperation(m_model.activateClicked()); });
}

// A click on the option that is already checked chooses nothing new.
void WindowShell::supplyChoiceClicked(int item)
{
    guarded([this, item] {
        if (m_drawn && m_drawn->supplyChecked == item) {
            return;
        }
        startOperation(m_model.supplyChoiceClicked(item));
    });
}

void WindowShell::resetClicked()
{
    guarded([this] { startOperation(m_model.resetClicked()); });
}

void WindowShell::storeDefaultClicked()
{
    guarded([this] { startOperation(m_model.storeDefaultClicked()); });
}

void WindowShell::powerOffClicked()
{
    guarded([this] { startOperation(m_model.powerOffClicked()); });
}

void WindowShell::expertControlsAsked(bool byKeyboard)
{
    guarded([this, byKeyboard] {
        m_model.expertRevealed();
        draw();
        m_frame.revealExpertControls(byKeyboard);
    });
}

void WindowShell::closeAsked()
{
    guarded([this] { follow(m_model.closeRequested(window::CloseCause::User)); });
}

// Windows may end the process as soon as WM_ENDSESSION returns, and asks while an operation
// is under way too: the close check must then wait for the operation, which cannot go on
// while a handler run by one of its own waits has not returned. So from the question on,
// the waits run no messages (the window stands still for the few seconds left):
// WM_ENDSESSION comes in once the operation and the close check are over.
void WindowShell::sessionEndAsked()
{
    guarded([this] {
        if (m_model.state().busy)
            m_pump.holdMessages(true);
        follow(m_model.closeRequested(window::CloseCause::SessionEnd));
    });
}

void WindowShell::sessionEnded(bool ending)
{
    guarded([this, ending] {
        if (ending)
            follow(m_model.closeRequested(window::CloseCause::SessionEnd));
        else
            m_model.sessionGoesOn();
        draw();
    });
}

void WindowShell::startOperation(const std::optional<window::OperationRequest>& request)
{
    draw();  // a turned-away click may have moved a control the model did not
    if (request)
        follow(runOperation(*request));
}

void WindowShell::follow(window::Requests requests)
{
    for (;;) {
        if (!requests.stillOnReport.empty())
            std::fprintf(stderr, "%s\n", requests.stillOnReport.c_str());
        if (!requests.askAboutPort.empty()) {
            const bool retry = m_frame.retryBox(window::supplyStillOnQuestion(requests.askAboutPort));
            requests = m_model.closeRetryChosen(retry);
            draw();
            continue;
        }
        if (!requests.run)
            break;
        requests = runOperation(*requests.run);
    }
    // The messages held back while the cable was busy at the session's end come in now.
    if (!m_model.state().busy && !m_model.state().closing)
        m_pump.holdMessages(false);
    draw();
    if (requests.close)
        m_frame.destroy();
}

// The run's failure is shown once the model has the run's end, as the Linux window shows
// it once its handler has unwound.
window::Requests WindowShell::runOperation(const window::OperationRequest& request)
{
    draw();
    if (request.delayMs > 0)
        m_channel.pause(request.delayMs);  // the port is closed: a pause that keeps the window going
    core::CableRun run;
    std::exception_ptr failure;
    try {
        if (request.operation == window::Operation::Activate) {
            core::activate(m_channel, request.port, run);
        } else {
            core::runSupplyCommand(m_channel, request.port, supplyCommandFor(request), run,
                                   request.identifyFirst ? core::FirstIdentify::Yes : core::FirstIdentify::No);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The cause goes to the guidance; the default error box follows unless the guidance
    // tells it all (a cable pulled out), as in the Linux window.
    const bool portGone = window::portGoneAfter(run, failure, m_channel.lostThePort());
    const window::RunEnd end =
        window::runEndOf({run, m_channel.openFailure(), m_channel.openFailureText(), failure, portGone});
    window::Requests next = m_model.operationFinished(request, run, failure != nullptr, end.causeLine);
    draw();
    if (end.errorBoxText)
        tell(*end.errorBoxText, true);
    return next;
}

void WindowShell::tellOpenFailure(const std::string& message)
{
    draw();
    tell(message, false);
}

void WindowShell::beep()
{
    m_frame.beep();
}

// Only what changed is drawn again: a steady port list keeps its scroll position and a
// screen reader hears only the news.
void WindowShell::draw()
{
    if (!m_frame.handle())
        return;
    const window::ShownWindow shown = m_model.shown();
    const window::ShownWindow* before = m_drawn ? &*m_drawn : nullptr;
    const auto changed = [&](auto member) { return !before || before->*member != shown.*member; };

    if (changed(&window::ShownWindow::portLines))
        m_frame.setPortLines(shown.portLines);
    if (changed(&window::ShownWindow::portLines) || m_frame.selectedPort() != shown.selectedLine)
        m_frame.selectPort(shown.selectedLine);

    const std::pair<StatusPanel, std::string window::ShownWindow::*> panels[] = {
        {portPanel, &window::ShownWindow::portPanel},         {linkPanel, &window::ShownWindow::linkPanel},
        {powerPanel, &window::ShownWindow::powerPanel},       {voltagePanel, &window::ShownWindow::voltagePanel},
        {identityPanel, &window::ShownWindow::identityPanel},
    };
    for (const auto& [panel, text] : panels) {
        if (changed(text))
            m_frame.setPanelText(panel, shown.*text);
    }
    if (changed(&window::ShownWindow::guidance))
        m_frame.setGuidance(shown.guidance);

    if (shown.expertVisible && !m_frame.expertControlsShown())
        m_frame.revealExpertControls(false);
    m_frame.enable(activateId, shown.activateEnabled);
    m_frame.enable(supplyGroupId, shown.supplyChoicesEnabled);
    m_frame.enable(resetId, shown.resetEnabled);
    m_frame.enable(storeDefaultId, shown.storeDefaultEnabled);
    m_frame.enable(powerOffId, shown.powerOffEnabled);
    if (m_frame.supplyChoice() != shown.supplyChecked)
        m_frame.setSupplyChoice(shown.supplyChecked);

    m_frame.setBusy(shown.busyCursor);
    if (shown.portRefreshRunning)
        m_frame.startRefreshTimer();
    else
        m_frame.stopRefreshTimer();
    m_drawn = shown;
}

}  // namespace winapp
