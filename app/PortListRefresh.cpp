// The port list: refreshed when the window is shown and once a second. The model keeps
// the user's choice, picks a lone cable and says what to do next.
#include "PortList.h"
#include "MainWindow.h"
#include "NoPortCause.h"
#include "ui_MainWindow.h"

void MainWindow::refreshPortList()
{
    const std::vector<std::string> entries = core::entryLines(core::presentUsbSerialPorts());
    if (m_model.portsListed(entries, entries.empty() ? window::noPortCauseNow() : std::string()))
        draw();
}

void MainWindow::onPortChosen()
{
    m_model.portChosen(ui->portList->selectedIndex());
    draw();
}
