// The hidden expert controls, revealed by a Ctrl double click on the voltage panel or by
// the expert keys, and the close check, which switches a running supply off first.
#include "MainWindow.h"

void MainWindow::onStatusBarMouseDown(QObject*, Qt::MouseButton Button, MouseModifiers Shift, int X, int)
{
    if (Button != Qt::LeftButton || !Shift.testFlag(MouseModifier::Ctrl) || !Shift.testFlag(MouseModifier::Double))
        return;
    const int left = statusBar->x() + statusBar->panelWidth(PortPanel) + statusBar->panelWidth(LinkPanel)
                     + statusBar->panelWidth(PowerPanel);
    const int right = left + statusBar->panelWidth(VoltagePanel);
    if (X < left || X > right)
        return;
    revealExpertControls();
}

void MainWindow::revealExpertControlsByKeyboard()
{
    revealExpertControls();
    // Into the group, on the selected option when there is one, so that the keys that
    // follow choose the supply and a screen reader says what appeared.
    const int selected = supplyChoices->selectedIndex();
    supplyChoices->button(selected >= 0 ? selected : 0)->setFocus(Qt::ShortcutFocusReason);
}

void MainWindow::revealExpertControls()
{
    supplyChoices->setVisible(true);
    supplyChoices->setEnabled(true);
    resetButton->setVisible(true);
    resetButton->setEnabled(true);
    storeDefaultButton->setVisible(true);
    storeDefaultButton->setEnabled(true);

    // Widen the window, frame included, so the group and its button show whole.
    const int neededOuterWidth = supplyChoices->x() + supplyChoices->width() + 30;
    const int outerWidth = frameGeometry().width();
    if (outerWidth < neededOuterWidth)
        setFixedWidth(neededOuterWidth - (outerWidth - width()));
}

void MainWindow::closeCheck(QObject* Sender, bool&)
{
    exitButton->setFocus();
    if (powerOffButton->isEnabled())
        onPowerOffClicked(Sender);
}
