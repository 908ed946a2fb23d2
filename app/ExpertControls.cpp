// The hidden expert controls and the close check.
#include "utarvo_k7_power1.h"

void TForm1::StatusBar1MouseDown(QObject*, Qt::MouseButton, ShiftState, int, int) {}
void TForm1::FormCloseQuery(QObject*, bool&) {}
