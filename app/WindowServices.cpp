// What the session asks of the Qt window besides drawing: its boxes and beep (through the
// application object, which tests give a recorder), its message processing inside the
// operations' waits, and a call on its thread for work done on another one.
#include "MainWindow.h"

#include "toolkit/ApplicationServices.h"

#include <QCoreApplication>

namespace app {

void MainWindow::messageBox(const std::string& text)
{
    applicationServices().messageBox(QString::fromLatin1(text));
}

void MainWindow::errorBox(const std::string& text)
{
    applicationServices().showErrorBox(QString::fromLocal8Bit(text));
}

bool MainWindow::askRetry(const std::string& question)
{
    return applicationServices().askRetry(QString::fromLatin1(question));
}

void MainWindow::beep()
{
    applicationServices().beep();
}

void MainWindow::processPendingMessages()
{
    applicationServices().processMessages();
}

// Runs a call from any thread later on the user-interface thread.
void MainWindow::postToWindowThread(std::function<void()> call)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
}

}  // namespace app
