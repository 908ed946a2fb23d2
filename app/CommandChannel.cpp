// The command channel as the window uses it: the core's channel on the chosen port, and
// waits in 20 ms slices that keep the window responsive.
#include "SupplyStatus.h"
#include "toolkit/AppObject.h"
#include "utarvo_k7_power1.h"

namespace {
constexpr int waitSliceMs = 20;
}  // namespace

bool TForm1::OpenPort(int BaudRate)
{
    lastOpenDenied = false;
    return m_channel->open(selectedPortName().toLatin1().toStdString(), BaudRate);
}

void TForm1::ClosePort()
{
    m_channel->close();
}

// Window messages run at the start of each slice, before the reset, so a receive event
// handled there is cleared; the wait itself then blocks for the whole slice.
void TForm1::WaitForInput(int TimeMs, int Count)
{
    while (Comm1->inputQueueCount() < Count) {
        Application().ProcessMessages();
        RxEvent->reset();
        RxEvent->waitFor(waitSliceMs);
        TimeMs -= waitSliceMs;
        if (TimeMs <= 0)
            break;
    }
}

bool TForm1::WaitForTxEmpty(int TimeMs)
{
    while (Comm1->outputQueueCount() != 0) {
        TxEmptyEvent->reset();
        TxEmptyEvent->waitFor(waitSliceMs);
        TimeMs -= waitSliceMs;
        if (TimeMs <= 0)
            break;
    }
    return Comm1->outputQueueCount() == 0;
}

void TForm1::SendCommand(const std::string& Text, int Count)
{
    m_channel->send(Text, Count);
}

bool TForm1::ReadSupplyStatus(std::string& PowerState, std::string& VoltageText)
{
    return core::readSupplyStatus(*m_channel, PowerState, VoltageText);
}

void TForm1::Comm1RxChar(QObject*, int)
{
    RxEvent->set();
}

void TForm1::Comm1TxEmpty(QObject*)
{
    TxEmptyEvent->set();
}
