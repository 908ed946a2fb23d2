// The port list: refreshed when the window is shown and once a second. The model keeps
// the user's choice, picks a lone cable and says what to do next.
#include "PortList.h"
#include "MainWindow.h"
#include "ui_MainWindow.h"

void MainWindow::refreshPortList()
{
    if (m_model.portsListed(core::presentUsbSerialPorts()))
        draw();
}

void MainWindow::onPortChosen()
{
    m_model.portChosen(ui->portList->selectedIndex());
    draw();
}
