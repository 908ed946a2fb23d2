// What a status read after a supply command says about the command: whether the supply is
// as it was asked to be, and if not, how it differs. One rule for every front end: the
// command line's outcome and the window's supply state both read it.
#pragma once

#include "SupplyReading.h"

#include <optional>
#include <string>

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

// The supply commands whose read-back is judged, as their words need them.
enum class SupplyCommandKind {
    Setting,       // a setting of the supply choice (Stop and Power OFF: stopItem)
    Reset,         // the cable goes back to its stored setting
    StoreDefault,  // the setting on now becomes the cable's power-up default
};

// "Power ON, 10.4V on pin 9": the supply as a status read found it.
std::string supplyOnPin9(const SupplyReading& reading);

// The result of a reset or a store default as its read-back shows it: "The supply was
// reset and came back Power ON, 10.4V on pin 9", "Stored as the cable's power-up default:
// Power OFF, 0.0V on pin 9".
std::string supplyCommandResult(SupplyCommandKind kind, const SupplyReading& readBack);

// What a read-back other than asked (`meaning`) shows, in the words every front end uses:
// "the supply is still on", "the setting is not delivered (short circuit?)"; empty for
// AsAsked.
std::string readBackShows(ReadBackMeaning meaning, SupplyCommandKind kind);

// The same as one sentence with what was asked and read: "The supply was switched off, but
// it reads back Power ON, 10.4V on pin 9: the supply is still on." `item`: the setting
// asked for (Setting only). The command line adds what to do.
std::string readBackFinding(ReadBackMeaning meaning, SupplyCommandKind kind, int item, const SupplyReading& readBack);

}  // namespace core
