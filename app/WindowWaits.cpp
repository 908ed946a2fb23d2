// The window's waits for the cable: 20 ms slices that keep the window responsive, woken
// by the serial component's receive and output-empty events.
#include "toolkit/ApplicationServices.h"
#include "MainWindow.h"

namespace {
constexpr int waitSliceMs = 20;
}  // namespace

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

void MainWindow::onBytesReceived(QObject*, int)
{
    bytesReceivedEvent->set();
}

void MainWindow::onOutputEmpty(QObject*)
{
    outputEmptyEvent->set();
}
