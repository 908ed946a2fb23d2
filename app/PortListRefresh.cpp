// The port list: refreshed when the window is shown and once a second, and the user's choice.
#include "utarvo_k7_power1.h"

void TForm1::Timer1Timer(QObject*) {}

void TForm1::ListBoxCOMChange(QObject*) {}
