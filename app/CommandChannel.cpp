// The command channel as the window uses it: the core's channel on the chosen port.
#include "SupplyStatus.h"
#include "MainWindow.h"

bool MainWindow::openPort(int BaudRate)
{
    lastOpenDenied = false;
    return m_channel->open(selectedPortName().toLatin1().toStdString(), BaudRate);
}

void MainWindow::closePort()
{
    m_channel->close();
}

void MainWindow::sendCommand(const std::string& Text, int Count)
{
    m_channel->send(Text, Count);
}

bool MainWindow::ReadSupplyStatus(std::string& PowerState, std::string& VoltageText)
{
    return core::readSupplyStatus(*m_channel, PowerState, VoltageText);
}
