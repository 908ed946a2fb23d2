// The hidden expert controls, revealed by a Ctrl double click on the voltage panel or by
// the expert keys.
#include "MainWindow.h"
#include "ui_MainWindow.h"
#include "WindowDesign.h"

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
    revealExpertControls();
}

void MainWindow::revealExpertControlsByKeyboard()
{
    revealExpertControls();
    // Into the group, on the selected option when there is one, so that the keys that
    // follow choose the supply and a screen reader says what appeared.
    const int selected = ui->supplyChoices->selectedIndex();
    ui->supplyChoices->button(selected >= 0 ? selected : 0)->setFocus(Qt::ShortcutFocusReason);
}

void MainWindow::revealExpertControls()
{
    m_session.expertRevealed();

    // Widen the window, frame included, so the group and its button show whole.
    const int outerWidth = frameGeometry().width();
    if (outerWidth < window::design::expertOuterWidth)
        setFixedWidth(window::design::expertOuterWidth - (outerWidth - width()));
}

}  // namespace app
