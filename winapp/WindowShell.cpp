#include "WindowShell.h"

namespace winapp {

WindowShell::WindowShell(HINSTANCE instance)
    : m_frame(instance, *this),
      m_dispatcher(instance),
      m_toWindowThread(m_dispatcher.dispatcher()),
      m_pump([this](MSG& message) { return m_frame.takeKeyboardMessage(message); })
{
}

int WindowShell::run(int showCommand)
{
    if (!m_frame.create(showCommand))
        return 1;
    return m_pump.run();
}

void WindowShell::shown()
{
    m_session.windowShown();
}

void WindowShell::portsMayHaveChanged()
{
    m_session.portsMayHaveChanged();
}

void WindowShell::portChosen()
{
    m_session.portChosen(m_frame.selectedPort());
}

void WindowShell::activateClicked()
{
    m_session.activateClicked();
}

void WindowShell::supplyChoiceClicked(int item)
{
    m_session.supplyChoiceClicked(item);
}

void WindowShell::resetClicked()
{
    m_session.resetClicked();
}

void WindowShell::storeDefaultClicked()
{
    m_session.storeDefaultClicked();
}

void WindowShell::powerOffClicked()
{
    m_session.powerOffClicked();
}

void WindowShell::expertControlsAsked(bool byKeyboard)
{
    m_session.expertRevealed();
    m_session.guarded([this, byKeyboard] { m_frame.revealExpertControls(byKeyboard); });
}

void WindowShell::dialogKeyPressed(window::DialogKey key, bool pushButtonFocused)
{
    switch (window::dialogKeyAction(key, pushButtonFocused, m_session.model().shown())) {
    case window::DialogKeyAction::PressFocusedButton: m_frame.clickFocusedButton(); break;
    case window::DialogKeyAction::Activate: m_session.activateClicked(); break;
    case window::DialogKeyAction::Close: m_frame.close(); break;  // as Exit
    case window::DialogKeyAction::Nothing: break;
    }
}

void WindowShell::closeAsked()
{
    m_session.closeRequested(window::CloseCause::User);
}

// The close check starts at the question (or once the operation under way ends), on the
// session's worker, and the window answers at once.
void WindowShell::sessionEndAsked()
{
    m_session.closeRequested(window::CloseCause::SessionEnd);
}

// Windows may end the process as soon as WM_ENDSESSION returns: the handler waits for the
// operation under way and the close check's switch-off.
void WindowShell::sessionEnded(bool ending)
{
    if (ending) {
        m_session.closeRequested(window::CloseCause::SessionEnd);
        m_session.finishTheCloseCheckNow();
    } else {
        m_session.sessionGoesOn();
    }
}

void WindowShell::messageBox(const std::string& text)
{
    m_frame.messageBox(text);
}

void WindowShell::errorBox(const std::string& text)
{
    m_frame.errorBox(text);
}

bool WindowShell::askRetry(const std::string& question)
{
    return m_frame.retryBox(question);
}

void WindowShell::beep()
{
    m_frame.beep();
}

void WindowShell::postToWindowThread(std::function<void()> call)
{
    m_toWindowThread(std::move(call));
}

void WindowShell::closeWindow()
{
    m_frame.destroy();
}

// Only what changed is drawn again: a steady port list keeps its scroll position and a
// screen reader hears only the news.
void WindowShell::draw(const window::ShownWindow& shown)
{
    if (!m_frame.handle())
        return;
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
