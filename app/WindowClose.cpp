// The window's close, whoever asks for it: the user (title bar, Exit, Alt+F4), a
// termination signal or the end of the desktop session. The session's close policy
// decides: during an operation the close waits for its end; then every supply this program
// left on is switched off before the window goes.
#include "MainWindow.h"
#include "ui_MainWindow.h"

#include <QCloseEvent>
#include <QScopedValueRollback>

namespace app {

// The close check starts inside the close request: the window goes at once when it has
// nothing to switch off; else it stays while the switch-off runs on the session's worker
// (or while an operation still runs) and closes after it, and a failure in it (its box
// shown) keeps the window.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (model().state().closeApproved) {
        m_session.windowClosed();
        event->accept();
        return;
    }
    if (!model().state().busy)
        ui->exitButton->setFocus();
    bool mayClose = false;
    {
        const QScopedValueRollback<bool*> answering(m_closeAnswer, &mayClose);
        m_session.closeRequested(window::CloseCause::User);
    }
    if (mayClose)
        m_session.windowClosed();
    event->setAccepted(mayClose);
}

// The session lets the window go: after a termination signal the program ends with its
// status, also when the user's close was under way as it came (the window then goes with
// the program); else the close event that asked takes the answer, or a close carried out
// after an operation closes the window now.
void MainWindow::closeWindow()
{
    if (m_exitCode)
        emit endApproved(*m_exitCode);
    else if (m_closeAnswer)
        *m_closeAnswer = true;
    else
        close();
}

void MainWindow::endProgram(window::CloseCause cause, int exitCode)
{
    if (cause == window::CloseCause::Signal)
        m_exitCode = exitCode;
    m_session.closeRequested(cause);
}

}  // namespace app
