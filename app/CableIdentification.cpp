// Activate: identifies the cable, reads its firmware version and supply status, leaves a
// relay with its own supply alone and otherwise switches the supply on and checks it.
#include "CableProtocol.h"
#include "toolkit/AppObject.h"
#include "ScopeExit.h"
#include "utarvo_k7_power1.h"

using namespace CableProtocol;

namespace {
const QString notDetectedText = QStringLiteral(" TARVO K7 cable not detected on USB port.\r\nTry an other COM port...");
// Another port would not help: the box that came before says how to get the permission.
const QString noPermissionText = QStringLiteral(" TARVO K7 cable not detected on USB port.\r\nNo permission to use the port.");

QString identityPanelText(const std::string& identity, const std::string& version)
{
    return QString::fromLatin1(" " + identity + " " + version + " detected.");
}
}  // namespace

void TForm1::ButtonActivateClick(QObject*)
{
    if (!takeBusyGate())
        return;
    showBusyCursor();
    Timer1->stop();  // no port list refresh during the run
    ScopeExit cleanUp([this] {
        restoreCursor();
        if (!Timer1->isActive())
            Timer1->start();
        if (CableDetected)
            ButtonActivate->setEnabled(!panelText(PowerPanel).contains(QLatin1String("ON")));
        releaseBusyGate();
    });
    IdentifyCable();
}

void TForm1::IdentifyCable()
{
    bool outcome = false;
    std::string IdentityText, VersionText, PowerState, VoltageText;
    const QString runPort = selectedPortName();
    ScopeExit cleanUp([&, run = UnwindWatch()] {
        ClosePort();
        if (!isSelectedPort(runPort)) {
            // The user picked another port meanwhile: what was read belongs to the old one.
            CableDetected = 0;
            setPanelText(IdentityPanel, QString());
            ListBoxCOMChange(nullptr);
            return;
        }
        // A run cut short by a failure has identified nothing, whatever it read before.
        CableDetected = outcome && !run.failing();
        if (CableDetected) {
            setPanelText(IdentityPanel, identityPanelText(IdentityText, VersionText));
            showSupplyStatus(PowerState, VoltageText);
        } else {
            setPanelText(IdentityPanel, QStringLiteral(" NOT detected."));
            MemoInfo->setText(lastOpenDenied ? noPermissionText : notDetectedText);
        }
        MiseAJourForm(nullptr);
    });

    OpenPort(300);
    if (Comm1->IsOpen()) {
        Comm1->SetDtr(false);
        SendCommand("mI", 2);
        MemoInfo->setText(QStringLiteral("Try to identify TARVO K7 USB Cable..."));
        WaitForInput(500, identityLength);
        IdentityText.assign(identityLength, ' ');
        const int identityBytes = Comm1->Read(IdentityText.data(), identityLength);
        outcome = isIdentity(IdentityText, identityBytes);
        IdentityText.pop_back();

        if (outcome) {
            SendCommand("mV", 2);
            WaitForInput(300, versionLength);
            VersionText.assign(versionLength, ' ');
            const int versionBytes = Comm1->Read(VersionText.data(), versionLength);
            if (versionBytes == versionLength)
                outcome = isVersion(VersionText, versionBytes);
            else
                VersionText = "proto\r";  // a prototype cable has no firmware version
            VersionText.pop_back();
        }
        if (outcome) {
            setPanelText(IdentityPanel, identityPanelText(IdentityText, VersionText));
            MemoInfo->setText(QStringLiteral("Read current status of TARVO K7 USB Cable..."));
            outcome = ReadSupplyStatus(PowerState, VoltageText);
        }
        if (outcome) {
            showSupplyStatus(PowerState, VoltageText);
            decideSupply(outcome, PowerState, VoltageText);
        }
    }
    showLinkState();
}

void TForm1::decideSupply(bool& outcome, std::string& PowerState, std::string& VoltageText)
{
    if (PowerState == " ON") {
        MemoInfo->setText(QStringLiteral("TARVO K7 USB Cable already delivers power\r\nSerial software can be used."));
        return;
    }

    // The supply is off: a voltage on pin 9 with DSR on comes from the relay's own supply.
    double v = parseDecimal(VoltageText.substr(0, 4));
    if (v > 3 && v <= 8 && Comm1->IsDsrOn()) {
        MemoInfo->setText(QStringLiteral("Tarvo Rv60 phase 1 with auxiliary supply powered detected\r\n"
                                         "TARVO K7 power not activated.\r\nSerial software can be used."));
        return;
    }
    if (v > 8 && Comm1->IsDsrOn()) {
        MemoInfo->setText(QStringLiteral("Tarvo Rv60 phase 2 with auxiliary supply powered\r\n"
                                         "TARVO K7 power not activated.\r\nSerial software can be used."));
        return;
    }
    if (Comm1->IsDsrOn()) {
        MemoInfo->setText(QStringLiteral("Unknown device connected"));
        return;
    }

    // Nothing powers the relay: switch the supply on at 10.4 V and look again.
    MemoInfo->setText(QStringLiteral("Cable not connected or unpowered device connected"));
    SendCommand("m9", 2);
    WaitForInput(266, 1);
    MemoInfo->setText(QStringLiteral("Activate TARVO K7 Power..."));
    outcome = ReadSupplyStatus(PowerState, VoltageText);
    v = outcome ? parseDecimal(VoltageText.substr(0, 4)) : 0.0;

    if (outcome && Comm1->IsDsrOn() && v >= 3) {
        if (v >= 8) {
            MemoInfo->setText(
                QStringLiteral("TARVO K7 Cable powers Tarvo Rv60 Phase 2 Relay\r\nSerial software can be used."));
            return;
        }
        WaitForInput(500, 1);
        outcome = ReadSupplyStatus(PowerState, VoltageText);
        MemoInfo->setText(
            QStringLiteral("TARVO K7 Cable powers Tarvo Rv60 Phase 1 Relay\r\nSerial software can be used."));
        return;
    }

    // No powered relay came up: switch off, reset and tell the user why.
    SendCommand("m0", 2);
    WaitForInput(76, 1);
    SendCommand("mR", 2);
    WaitForInput(266, 1);
    outcome = ReadSupplyStatus(PowerState, VoltageText);
    Application().Beep();
    if (outcome) {
        if (v < 3)
            MemoInfo->setText(QStringLiteral("Short Circuit on USB Cable or internal default"));
        else if (!Comm1->IsDsrOn())
            MemoInfo->setText(QStringLiteral("TARVO K7 Cable not connected to Rv60 Relay... Please connect and retry"));
    }
}
