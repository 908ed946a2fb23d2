// What the session asks of the Qt window besides drawing: its boxes and beep (through the
// application object, which tests give a recorder) and a call on its thread for the
// session's worker.
#include "MainWindow.h"

#include "ShownText.h"
#include "toolkit/ApplicationServices.h"

#include <QCoreApplication>

namespace app {

void MainWindow::messageBox(const std::string& text)
{
    applicationServices().messageBox(shownText(text));
}

void MainWindow::errorBox(const std::string& text)
{
    applicationServices().showErrorBox(shownText(text));
}

bool MainWindow::askRetry(const std::string& question)
{
    return applicationServices().askRetry(shownText(question));
}

void MainWindow::beep()
{
    applicationServices().beep();
}

// The session's worker hands what the operations report to the user-interface thread.
void MainWindow::postToWindowThread(std::function<void()> call)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
}

}  // namespace app
