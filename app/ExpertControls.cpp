// The mouse's way to the hidden expert controls: a Ctrl double click on the voltage panel
// (the keyboard's are the expert keys).
#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "ExpertReveal.h"

namespace app {

void MainWindow::onStatusBarMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers keys, bool doubleClick, int x, int)
{
    if (button != Qt::LeftButton || !keys.testFlag(Qt::ControlModifier) || !doubleClick)
        return;
    const PanelStatusBar* bar = ui->statusBar;
    const int left = bar->x() + bar->panelWidth(portPanel) + bar->panelWidth(linkPanel) + bar->panelWidth(powerPanel);
    const int right = left + bar->panelWidth(voltagePanel);
    if (x < left || x > right)
        return;
    window::expertControlsAsked(m_session, m_surface, window::RevealWay::mouse);
}

}  // namespace app
