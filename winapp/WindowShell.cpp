#include "WindowShell.h"

#include "ExpertReveal.h"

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
    window::expertControlsAsked(m_session, m_frame, byKeyboard ? window::RevealWay::keyboard : window::RevealWay::mouse);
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

void WindowShell::draw(const window::ShownWindow& shown)
{
    if (m_frame.handle())
        m_drawing.draw(shown);
}

}  // namespace winapp
