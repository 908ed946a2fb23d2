// What a status read after a supply command says about the command: whether the supply is
// as it was asked to be, and if not, how it differs. One rule for every front end: the
// command line's outcome and the window's supply state both read it.
#pragma once

#include "SupplyReading.h"

#include <optional>

namespace core {

enum class ReadBackMeaning {
    AsAsked,          // off after Stop or Power OFF; on within the setting's range after a
                      // voltage; off, or on with a voltage, after a reset or a store default
    StillOn,          // Stop or Power OFF, but the supply reads back on
    StayedOff,        // a voltage was set, but the supply reads back off
    HeldDownByRelay,  // on, but below the setting's threshold (reset, store default: the
                      // lowest setting's) while DSR is up: a relay (phase 1) loads the supply
    TooLow,           // the same with DSR down or unknown: a short circuit?
    TooHigh,          // on, above the next higher setting's threshold
};

// `settingAsked`: the supply choice's item that the command set (stopItem for Stop and
// Power OFF); none for a command that leaves the setting to the cable (reset, store
// default). `dsrOn`: the DSR line as the operation ended, when it was read.
ReadBackMeaning readBackMeaning(std::optional<int> settingAsked, const SupplyReading& readBack,
                                std::optional<bool> dsrOn);

}  // namespace core
