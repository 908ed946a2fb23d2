// The supply operations: voltage choice, reset, store default, power off.
#include "utarvo_k7_power1.h"

struct TForm1::SupplyOperation {};

void TForm1::RadioGroup1Click(QObject*) {}
void TForm1::ButtonResetClick(QObject*) {}
void TForm1::ButtonDefaultClick(QObject*) {}
void TForm1::ButtonPowerOFFClick(QObject*) {}
void TForm1::runSupplyOperation(const SupplyOperation&, QObject*) {}
