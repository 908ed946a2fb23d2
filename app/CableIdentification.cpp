// Activate: the core identifies the cable, reads its status and decides; the window shows
// what it finds and, when the run is over, whether the cable counts as detected.
#include "Activation.h"
#include "ScopeExit.h"
#include "Verdict.h"
#include "MainWindow.h"

void MainWindow::onActivateClicked(QObject*)
{
    if (!takeBusyGate())
        return;
    showBusyCursor();
    portRefreshTimer->stop();  // no port list refresh during the run
    ScopeExit cleanUp([this] {
        restoreCursor();
        if (!portRefreshTimer->isActive())
            portRefreshTimer->start();
        if (cableDetected)
            activateButton->setEnabled(!panelText(PowerPanel).contains(QLatin1String("ON")));
        releaseBusyGate();
    });
    identifyCable();
}

void MainWindow::identifyCable()
{
    core::CableRun run;
    const QString runPort = selectedPortName();
    // The core has closed the port by the time this runs, however the run ended.
    ScopeExit cleanUp([&, unwinding = UnwindWatch()] {
        if (!isSelectedPort(runPort)) {
            // The user picked another port meanwhile: what was read belongs to the old one.
            cableDetected = 0;
            setPanelText(IdentityPanel, QString());
            onPortChosen(nullptr);
            return;
        }
        // A run cut short by a failure has identified nothing, whatever it read before.
        cableDetected = run.detected && !unwinding.failing();
        if (cableDetected) {
            setPanelText(IdentityPanel, identityPanelText(run.identity, run.version));
            showSupplyStatus(run.powerState, run.voltageText);
        } else {
            setPanelText(IdentityPanel, QStringLiteral(" NOT detected."));
            // Another port would not help when this user may not use ports: the box that
            // came before says how to get the permission.
            guidanceText->setText(QString::fromLatin1(lastOpenDenied ? core::noPermissionText : core::notDetectedText));
        }
        applyStateRules(nullptr);
    });
    lastOpenDenied = false;
    core::activate(*m_channel, runPort.toLatin1().toStdString(), run);
}
