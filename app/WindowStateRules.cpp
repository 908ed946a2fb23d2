// applyStateRules: re-derives the enabled controls and status panels from the window's state.
#include "MainWindow.h"

void MainWindow::applyStateRules(QObject*)
{
    const int selected = portList->selectedIndex();
    if (selected == 0) {
        // Placeholder: no port chosen.
        setPanelText(IdentityPanel, QString());
        supplyChoices->setEnabled(false);
        supplyChoices->setSelectedIndex(-1);
        storeDefaultButton->setEnabled(false);
        resetButton->setEnabled(false);
        activateButton->setEnabled(false);
        if (!portRefreshTimer->isActive())
            portRefreshTimer->start();
        // Cleared before the panel block below, which then shows dashes even if a cable had been
        // detected until now.
        cableDetected = 0;
    } else if (cableDetected) {
        supplyChoices->setEnabled(true);
        // Storing needs a chosen option and an identity text without "proto"; the match is
        // case-sensitive.
        storeDefaultButton->setEnabled(supplyChoices->selectedIndex() >= 0
                                  && !panelText(IdentityPanel).contains(QLatin1String("proto")));
        resetButton->setEnabled(true);
    } else {
        supplyChoices->setEnabled(false);
        supplyChoices->setSelectedIndex(-1);
        storeDefaultButton->setEnabled(false);
        resetButton->setEnabled(false);
        activateButton->setEnabled(true);
        // An empty identity panel stays empty, so a port not yet identified is not reported as
        // lacking a cable.
        if (!panelText(IdentityPanel).isEmpty())
            setPanelText(IdentityPanel, QStringLiteral(" NOT detected."));
    }

    if (!cableDetected) {
        setPanelText(PortPanel, QStringLiteral(" ---"));
        setPanelText(LinkPanel, QStringLiteral(" ---"));
        setPanelText(PowerPanel, QStringLiteral(" ---"));
        setPanelText(VoltagePanel, QStringLiteral(" ---"));
    } else {
        const QString entry = selectedPortEntry();
        setPanelText(PortPanel, QLatin1Char(' ') + entry.section(QLatin1Char(' '), 0, 0));
    }

    // Read after the panels are settled: " ---" holds no "ON", so losing the cable also disables
    // power off.
    powerOffButton->setEnabled(panelText(PowerPanel).contains(QLatin1String("ON")));
    // Cleared last, so a flag set by the caller still covers the selection changes above.
    updatingSupplyChoice = 0;
}
