// The hidden expert controls, revealed by a Ctrl double click on the voltage panel or by
// the expert keys, and the close check, which switches a running supply off first.
#include "utarvo_k7_power1.h"

void TForm1::StatusBar1MouseDown(QObject*, Qt::MouseButton Button, ShiftState Shift, int X, int)
{
    if (Button != Qt::LeftButton || !Shift.testFlag(ShiftMark::Ctrl) || !Shift.testFlag(ShiftMark::Double))
        return;
    const int left = StatusBar1->x() + StatusBar1->panelWidth(PortPanel) + StatusBar1->panelWidth(LinkPanel)
                     + StatusBar1->panelWidth(PowerPanel);
    const int right = left + StatusBar1->panelWidth(VoltagePanel);
    if (X < left || X > right)
        return;
    revealExpertControls();
}

void TForm1::revealExpertControlsByKeyboard()
{
    revealExpertControls();
    // Into the group, on the selected option when there is one, so that the keys that
    // follow choose the supply and a screen reader says what appeared.
    const int selected = RadioGroup1->ItemIndex();
    RadioGroup1->button(selected >= 0 ? selected : 0)->setFocus(Qt::ShortcutFocusReason);
}

void TForm1::revealExpertControls()
{
    RadioGroup1->setVisible(true);
    RadioGroup1->setEnabled(true);
    ButtonReset->setVisible(true);
    ButtonReset->setEnabled(true);
    ButtonDefault->setVisible(true);
    ButtonDefault->setEnabled(true);

    // Widen the window, frame included, so the group and its button show whole.
    const int neededOuterWidth = RadioGroup1->x() + RadioGroup1->width() + 30;
    const int outerWidth = frameGeometry().width();
    if (outerWidth < neededOuterWidth)
        setFixedWidth(neededOuterWidth - (outerWidth - width()));
}

void TForm1::FormCloseQuery(QObject* Sender, bool&)
{
    ButtonExit->setFocus();
    if (ButtonPowerOFF->isEnabled())
        ButtonPowerOFFClick(Sender);
}
