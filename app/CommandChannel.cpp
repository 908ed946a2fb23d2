// The command channel: opens the chosen port, sends commands and waits for replies.
#include "utarvo_k7_power1.h"

bool TForm1::OpenPort(int) { return false; }
void TForm1::ClosePort() {}
void TForm1::WaitForInput(int, int) {}
bool TForm1::WaitForTxEmpty(int) { return false; }
void TForm1::SendCommand(const std::string&, int) {}
void TForm1::Comm1RxChar(QObject*, int) {}
void TForm1::Comm1TxEmpty(QObject*) {}
