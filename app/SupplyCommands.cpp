// The supply operations: choose a voltage or stop, reset, store the power-up default and
// switch off. The core sends the command, pauses and reads the status back; the window
// runs them in one frame with its busy gate, cursor and state rules.
#include "ScopeExit.h"
#include "SupplyOperation.h"
#include "utarvo_k7_power1.h"

void TForm1::RadioGroup1Click(QObject* Sender)
{
    if (UpdatingSupplyChoice)
        return;  // the program moved the selection; not the user's choice
    const int item = RadioGroup1->ItemIndex();
    if (item < 0 || item >= core::supplyChoiceCount)
        return;
    runSupplyOperation(core::supplyChoice(item), false, Sender);
}

void TForm1::ButtonResetClick(QObject* Sender)
{
    runSupplyOperation(core::resetSupply, false, Sender);
}

void TForm1::ButtonDefaultClick(QObject* Sender)
{
    runSupplyOperation(core::storeDefault, false, Sender);
}

void TForm1::ButtonPowerOFFClick(QObject* Sender)
{
    runSupplyOperation(core::powerOff, true, Sender);
}

// Power off ends by treating the chosen port as picked again.
void TForm1::runSupplyOperation(const core::SupplyCommand& command, bool isPowerOff, QObject* Sender)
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
        CableDetected = run.detected && samePort && !unwinding.failing();
        if (!samePort) {
            setPanelText(IdentityPanel, QString());
        } else if (CableDetected) {
            showSupplyStatus(run.powerState, run.voltageText);
        } else {
            setPanelText(IdentityPanel, QStringLiteral("not detected."));
        }
        if (isPowerOff) {
            ButtonActivate->setEnabled(true);  // so the cable can be activated again
            restoreCursor();
            releaseBusyGate();
            ListBoxCOMChange(Sender);
        } else {
            restoreCursor();
            MiseAJourForm(nullptr);
            releaseBusyGate();
        }
    });
    core::runSupplyCommand(*m_channel, runPort.toLatin1().toStdString(), command, run);
}
