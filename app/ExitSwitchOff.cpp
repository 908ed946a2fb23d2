/*
 * An atexit handler takes the armed window's pointer, clears it, then has that window's session
 * switch off.
 */
#include "ExitSwitchOff.h"

#include "MainWindow.h"

#include <cstdlib>
#include <utility>

namespace app {

namespace exit_switch_off {
namespace {
MainWindow* armedWindow = nullptr;

void atExit()
{
    if (MainWindow* window = std::exchange(armedWindow, nullptr))
        window->switchOffAtExit();
}
}  // namespace

void arm(MainWindow& window)
{
    // Registers once, however often arm is called; if that fails, nothing is armed.
    static const bool registered = std::atexit(atExit) == 0;
    if (registered)
        armedWindow = &window;
}

void disarm()
{
    armedWindow = nullptr;
}

}  // namespace exit_switch_off

void MainWindow::switchOffAtExit()
{
    m_session.switchOffAtExit();
}

}  // namespace app
