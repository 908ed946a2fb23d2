// Why no USB serial port shows up, as the machine tells it right now: for the guidance of a
// window whose port list is empty.
#pragma once

#include <string>

namespace window {

// One short line naming the cause (a cable without its driver, its interface taken by a
// braille display service, ...) and the fix or where to find it (tarvo_k7_ctl doctor);
// empty when the machine shows no such device.
std::string noPortCauseNow();

}  // namespace window
