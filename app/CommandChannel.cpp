// The command channel as the window uses it: the core's channel on the chosen port, and
// waits in 20 ms slices that keep the window responsive.
#include "SupplyStatus.h"
#include "toolkit/ApplicationServices.h"
#include "MainWindow.h"

namespace {
constexpr int waitSliceMs = 20;
}  // namespace

bool MainWindow::openPort(int BaudRate)
{
    lastOpenDenied = false;
    return m_channel->open(selectedPortName().toLatin1().toStdString(), BaudRate);
}

void MainWindow::closePort()
{
    m_channel->close();
}

// Window messages run at the start of each slice, before the reset, so a receive event
// handled there is cleared; the wait itself then blocks for the whole slice.
void MainWindow::waitForInput(int TimeMs, int Count)
{
    while (serialPort->inputQueueCount() < Count) {
        Application().processMessages();
        bytesReceivedEvent->reset();
        bytesReceivedEvent->waitFor(waitSliceMs);
        TimeMs -= waitSliceMs;
        if (TimeMs <= 0)
            break;
    }
}

bool MainWindow::waitForOutputEmpty(int TimeMs)
{
    while (serialPort->outputQueueCount() != 0) {
        outputEmptyEvent->reset();
        outputEmptyEvent->waitFor(waitSliceMs);
        TimeMs -= waitSliceMs;
        if (TimeMs <= 0)
            break;
    }
    return serialPort->outputQueueCount() == 0;
}

void MainWindow::sendCommand(const std::string& Text, int Count)
{
    m_channel->send(Text, Count);
}

bool MainWindow::ReadSupplyStatus(std::string& PowerState, std::string& VoltageText)
{
    return core::readSupplyStatus(*m_channel, PowerState, VoltageText);
}

void MainWindow::onBytesReceived(QObject*, int)
{
    bytesReceivedEvent->set();
}

void MainWindow::onOutputEmpty(QObject*)
{
    outputEmptyEvent->set();
}
