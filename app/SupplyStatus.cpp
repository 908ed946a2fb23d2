// Reading the supply state and the measured voltage from the cable.
#include "utarvo_k7_power1.h"

bool TForm1::ReadSupplyStatus(std::string&, std::string&) { return false; }
