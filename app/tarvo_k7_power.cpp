// Program entry: answers the command line, sets the application title, creates the main
// window and runs the message loop until the window closes.
#include "CommandLine.h"
#include "DisplayStart.h"
#include "ExitSwitchOff.h"
#include "SessionEnd.h"
#include "toolkit/ApplicationServices.h"
#include "MainWindow.h"
#include "ProgramIdentity.h"
#include "StandardDescriptors.h"
#include "Trace.h"

int main(int argc, char* argv[])
{
    // Before anything is opened: the port must never take standard error's number.
    core::openClosedStandardDescriptors();
    if (const std::optional<int> answered = app::answerCommandLine(argc, argv))
        return *answered;
    const std::unique_ptr<QApplication> application = app::startOnDisplay(argc, argv);
    applicationServices().setTitle(QStringLiteral(TARVO_APPLICATION_TITLE));
    QApplication::setApplicationName(applicationServices().title());
    QGuiApplication::setDesktopFileName(QStringLiteral("com.tarvo.k7power"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tarvo_k7_power")));

    app::MainWindow mainWindow;
    app::SessionEnd::watch(mainWindow);
    app::exit_switch_off::arm(mainWindow);
    mainWindow.show();
    const int exitCode = QApplication::exec();
    app::exit_switch_off::disarm();
    // The window's last verdict is the guidance it showed last.
    core::endTrace(mainWindow.model().state().guidance, exitCode);
    return exitCode;
}
