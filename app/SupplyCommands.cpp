// The supply operations: choose a voltage or stop, reset, store the power-up default and
// switch off. Each is one supply command, a pause, and a status read, in one shared frame.
#include "CableProtocol.h"
#include "ScopeExit.h"
#include "utarvo_k7_power1.h"

struct TForm1::SupplyOperation {
    std::string command;
    int pauseMs;           // the command has no reply; wait this long for the cable to act
    bool writesLinkPanel;  // reset and store default report the DSR link as well
    bool isPowerOff;       // ends by treating the chosen port as picked again
};

void TForm1::RadioGroup1Click(QObject* Sender)
{
    if (UpdatingSupplyChoice)
        return;  // the program moved the selection; not the user's choice
    const int item = RadioGroup1->ItemIndex();
    if (item < 0 || item >= int(CableProtocol::supplyCommands.size()))
        return;
    runSupplyOperation({CableProtocol::supplyCommands[item], 76, false, false}, Sender);
}

void TForm1::ButtonResetClick(QObject* Sender)
{
    runSupplyOperation({"mR", 166, true, false}, Sender);
}

void TForm1::ButtonDefaultClick(QObject* Sender)
{
    runSupplyOperation({"mE", 166, true, false}, Sender);
}

void TForm1::ButtonPowerOFFClick(QObject* Sender)
{
    runSupplyOperation({"m0", 266, false, true}, Sender);
}

void TForm1::runSupplyOperation(const SupplyOperation& operation, QObject* Sender)
{
    if (!takeBusyGate())
        return;
    bool outcome = false;
    std::string PowerState, VoltageText;
    showBusyCursor();
    const QString runPort = selectedPortName();
    ScopeExit cleanUp([&, run = UnwindWatch()] {
        ClosePort();
        // The result belongs to the port the run talked to; another port picked meanwhile
        // (by the user, or by the refresh after an unplug) has not been identified.
        const bool samePort = isSelectedPort(runPort);
        CableDetected = outcome && samePort && !run.failing();
        if (!samePort) {
            setPanelText(IdentityPanel, QString());
        } else if (CableDetected) {
            showSupplyStatus(PowerState, VoltageText);
        } else {
            setPanelText(IdentityPanel, QStringLiteral("not detected."));
        }
        if (operation.isPowerOff) {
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

    OpenPort(300);
    if (Comm1->IsOpen()) {
        Comm1->SetDtr(false);
        SendCommand(operation.command, 2);
        WaitForInput(operation.pauseMs, 1);
        outcome = ReadSupplyStatus(PowerState, VoltageText);
    }
    if (operation.writesLinkPanel)
        showLinkState();
}
