// The supply operations: choose a voltage or stop, reset, store the power-up default and
// switch off. The core sends the command, pauses and reads the status back; the window
// runs them in one frame with its busy gate, cursor and state rules.
#include "ScopeExit.h"
#include "SupplyOperation.h"
#include "MainWindow.h"

void MainWindow::onSupplyChoiceClicked(QObject* Sender)
{
    if (updatingSupplyChoice)
        return;  // the program moved the selection; not the user's choice
    const int item = supplyChoices->selectedIndex();
    if (item < 0 || item >= core::supplyChoiceCount)
        return;
    runSupplyOperation(core::supplyChoice(item), false, Sender);
}

void MainWindow::onResetClicked(QObject* Sender)
{
    runSupplyOperation(core::resetSupply, false, Sender);
}

void MainWindow::onStoreDefaultClicked(QObject* Sender)
{
    runSupplyOperation(core::storeDefault, false, Sender);
}

void MainWindow::onPowerOffClicked(QObject* Sender)
{
    runSupplyOperation(core::powerOff, true, Sender);
}

// Power off ends by treating the chosen port as picked again.
void MainWindow::runSupplyOperation(const core::SupplyCommand& command, bool isPowerOff, QObject* Sender)
{
    if (!takeBusyGate())
        return;
    core::CableRun run;
    showBusyCursor();
    const QString runPort = selectedPortName();
    // The core has closed the port by the time this runs, however the run ended.
    ScopeExit cleanUp([&, unwinding = UnwindWatch()] {
        // The result belongs to the port the run talked to; another port picked meanwhile
        // (by the user, or by the refresh after an unplug) has not been identified.
        const bool samePort = isSelectedPort(runPort);
        cableDetected = run.detected && samePort && !unwinding.failing();
        if (!samePort) {
            setPanelText(IdentityPanel, QString());
        } else if (cableDetected) {
            showSupplyStatus(run.powerState, run.voltageText);
        } else {
            setPanelText(IdentityPanel, QStringLiteral("not detected."));
        }
        if (isPowerOff) {
            activateButton->setEnabled(true);  // so the cable can be activated again
            restoreCursor();
            releaseBusyGate();
            onPortChosen(Sender);
        } else {
            restoreCursor();
            applyStateRules(nullptr);
            releaseBusyGate();
        }
    });
    core::runSupplyCommand(*m_channel, runPort.toLatin1().toStdString(), command, run);
}
