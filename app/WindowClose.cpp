// The window's close, whoever asks for it: the user (title bar, Exit, Alt+F4), a
// termination signal or the end of the desktop session. The model's close policy decides:
// during an operation the close waits for its end; then every supply this program left on
// is switched off before the window goes.
#include "MainWindow.h"
#include "toolkit/HandlerGuard.h"
#include "ui_MainWindow.h"

#include <QCloseEvent>

void MainWindow::onExitClicked()
{
    close();
}

// The close check runs inside the close request; a failure in it (its box shown) keeps
// the window, and so does an operation still running (the window closes after it).
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_model.state().closeApproved) {
        m_model.windowClosed();
        event->accept();
        return;
    }
    if (!m_model.state().busy)
        ui->exitButton->setFocus();
    bool mayClose = false;
    runGuarded([&] {
        const window::Requests next = m_model.closeRequested(window::CloseCause::User);
        draw();
        mayClose = follow(next);
    });
    if (mayClose)
        m_model.windowClosed();
    event->setAccepted(mayClose);
}

void MainWindow::endProgram(window::CloseCause cause, int exitCode)
{
    if (cause == window::CloseCause::Signal)
        m_exitCode = exitCode;
    runGuarded([&] {
        const window::Requests next = m_model.closeRequested(cause);
        draw();
        finish(next);
    });
}
