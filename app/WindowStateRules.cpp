// MiseAJourForm: re-derives the enabled controls and status panels from the window's state.
#include "utarvo_k7_power1.h"

void TForm1::MiseAJourForm(QObject*)
{
    const int selected = ListBoxCOM->ItemIndex();
    if (selected == 0) {
        // Placeholder: no port chosen.
        setPanelText(IdentityPanel, QString());
        RadioGroup1->setEnabled(false);
        RadioGroup1->setItemIndex(-1);
        ButtonDefault->setEnabled(false);
        ButtonReset->setEnabled(false);
        ButtonActivate->setEnabled(false);
        if (!Timer1->isActive())
            Timer1->start();
        CableDetected = 0;
    } else if (CableDetected) {
        RadioGroup1->setEnabled(true);
        ButtonDefault->setEnabled(RadioGroup1->ItemIndex() >= 0
                                  && !panelText(IdentityPanel).contains(QLatin1String("proto")));
        ButtonReset->setEnabled(true);
    } else {
        RadioGroup1->setEnabled(false);
        RadioGroup1->setItemIndex(-1);
        ButtonDefault->setEnabled(false);
        ButtonReset->setEnabled(false);
        ButtonActivate->setEnabled(true);
        if (!panelText(IdentityPanel).isEmpty())
            setPanelText(IdentityPanel, QStringLiteral(" NOT detected."));
    }

    if (!CableDetected) {
        setPanelText(PortPanel, QStringLiteral(" ---"));
        setPanelText(LinkPanel, QStringLiteral(" ---"));
        setPanelText(PowerPanel, QStringLiteral(" ---"));
        setPanelText(VoltagePanel, QStringLiteral(" ---"));
    } else {
        const QString entry = selectedPortEntry();
        setPanelText(PortPanel, QLatin1Char(' ') + entry.section(QLatin1Char(' '), 0, 0));
    }

    ButtonPowerOFF->setEnabled(panelText(PowerPanel).contains(QLatin1String("ON")));
    UpdatingSupplyChoice = 0;
}
