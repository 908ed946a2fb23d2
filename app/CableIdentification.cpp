// Activate: identifies the cable, reads its status and switches the supply on when needed.
#include "utarvo_k7_power1.h"

void TForm1::ButtonActivateClick(QObject*) {}
void TForm1::IdentifyCable() {}
