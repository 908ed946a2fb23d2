// The port list: refreshed when the window is shown and once a second, keeping the
// user's choice, picking a lone cable by itself and telling the user what to do next.
#include "PortList.h"
#include "MainWindow.h"

namespace {
const QString placeholder = QStringLiteral("Select COM Port...");
const QString connectCableText = QStringLiteral("Please connect a TARVO K7 USB cable to an USB port...");
const QString connectRelayText =
    QStringLiteral("Connect TARVO K7 cable to TARVO Rv60 protection relay, then click 'Activate' button.");
const QString selectRightPortText = QStringLiteral("Please select the right COM port for TARVO K7 USB Cable.");
const QString selectCableText = QStringLiteral("Please select the TARVO K7 USB cable...");

// Present USB serial ports in the core's order (ttyUSB10 before ttyUSB2), behind the
// placeholder.
QStringList presentPortLines()
{
    const std::vector<std::string> entries = core::presentUsbSerialPorts();
    QStringList lines;
    lines.reserve(int(entries.size()) + 1);
    lines.append(placeholder);
    for (const std::string& entry : entries)
        lines.append(QString::fromUtf8(entry.data(), qsizetype(entry.size())));
    return lines;
}
}  // namespace

void MainWindow::refreshPortList(QObject*)
{
    const QStringList lines = presentPortLines();
    if (lines == portList->lines())
        return;  // steady ports: no flicker, no change of state

    const QString noted = selectedPortEntry();
    portList->replaceLines(lines);
    const int found = noted.isEmpty() ? -1 : portList->indexOfIgnoringCase(noted);

    int selection = found;
    if (found <= 0) {
        // The choice is lost: start over from the ports that are present.
        selection = 0;
        cableDetected = 0;
        setPanelText(IdentityPanel, QString());
        if (lines.size() == 2) {
            selection = 1;
            guidanceText->setText(connectRelayText);
        } else if (lines.size() > 2) {
            guidanceText->setText(selectRightPortText);
        } else {
            guidanceText->setText(connectCableText);
        }
    }
    portList->setSelectedIndex(selection);
    activateButton->setEnabled(selection != 0);
    applyStateRules(nullptr);
    if (!portRefreshTimer->isActive())
        portRefreshTimer->start();
}

void MainWindow::onPortChosen(QObject*)
{
    const QString selected = selectedPortEntry();
    if (selected != lastPortEntry) {
        cableDetected = 0;
        setPanelText(IdentityPanel, QString());
    }
    lastPortEntry = selected;

    const int index = portList->selectedIndex();
    if (index == 0)
        guidanceText->setText(portList->count() == 2 ? selectCableText : selectRightPortText);
    else if (index > 0)
        guidanceText->setText(connectRelayText);
    applyStateRules(nullptr);
}
