// The command channel: opens the chosen port with fixed line settings, sends commands
// and waits for replies in 20 ms slices while the window stays responsive.
#include "OpenFailureMessage.h"
#include "toolkit/AppObject.h"
#include "utarvo_k7_power1.h"

#include <algorithm>

namespace {
constexpr int waitSliceMs = 20;
}  // namespace

bool TForm1::OpenPort(int BaudRate)
{
    const QString portName = selectedPortName();
    Comm1->setDeviceName(TComm::devicePathFor(portName.toLatin1().toStdString()));
    Comm1->setWriteBufSize(8192);
    Comm1->WriteTimeout = BaudRate < 1000 ? 2000 : 50;
    Comm1->setBaudRate(BaudRate);
    lastOpenDenied = false;
    try {
        Comm1->Open();
        return true;
    } catch (const ECommError& failure) {
        lastOpenDenied = isPermissionDenied(failure);
        Application().MessageBox(openFailureMessage(failure, portName, Comm1->DeviceName(), BaudRate));
        return false;
    }
}

void TForm1::ClosePort()
{
    if (Comm1->IsOpen())
        Comm1->Close();
}

// Window messages run at the start of each slice, before the reset, so a receive event
// handled there is cleared; the wait itself then blocks for the whole slice.
void TForm1::WaitForInput(int TimeMs, int Count)
{
    while (Comm1->InputQueueCount() < Count) {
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
    while (Comm1->OutputQueueCount() != 0) {
        TxEmptyEvent->reset();
        TxEmptyEvent->waitFor(waitSliceMs);
        TimeMs -= waitSliceMs;
        if (TimeMs <= 0)
            break;
    }
    return Comm1->OutputQueueCount() == 0;
}

void TForm1::SendCommand(const std::string& Text, int Count)
{
    const int length = std::min<int>(Count, int(Text.size()));
    if (WaitForTxEmpty(500) && Comm1->Write(Text.data(), length) == Count)
        return;
    CableDetected = 0;
    MiseAJourForm(nullptr);
    throw ECommError(" Error while sending byte on serial port", 0);
}

void TForm1::Comm1RxChar(QObject*, int)
{
    RxEvent->set();
}

void TForm1::Comm1TxEmpty(QObject*)
{
    TxEmptyEvent->set();
}
