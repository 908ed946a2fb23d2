// The window's waits for the cable: they keep processing the window's messages and end as
// soon as the cable has answered (the serial component's watcher wakes them).
#include "MainWindow.h"

void MainWindow::waitForInput(int timeMs, int count)
{
    m_waiting->forInput(timeMs, count);
}

bool MainWindow::waitForOutputEmpty(int timeMs)
{
    return m_waiting->forTxEmpty(timeMs);
}
