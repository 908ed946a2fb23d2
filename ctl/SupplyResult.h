// What a supply command's read-back means on the command line: the supply as the status
// read after the command found it, the outcome (core::readBackMeaning decides whether it
// is what was asked), and the words for a read-back other than asked (the core's, with what
// to do on the command line).
#pragma once

#include "Outcome.h"
#include "ReadBackMeaning.h"
#include "RunMeaning.h"
#include "SupplyReading.h"

#include <string>

namespace ctl {

struct SupplyResult {
    Outcome outcome = Outcome::Ready;
    std::string verdict;  // "Power ON, 10.4V on pin 9", said as the command's result
    std::string error;    // for a read-back other than asked: what it shows and what to do
};

// For a supply command (supply, reset, store-default, off: what it `asked`) whose status
// read after it came back: `readBack`, and what that read means (core::RunMeaning's readBack).
SupplyResult supplyResult(core::ReadBackMeaning meaning, const core::SupplyReading& readBack,
                          const core::SupplyAsked& asked);

}  // namespace ctl
