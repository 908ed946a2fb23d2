// The supply on pin 9 as a status read finds it, as values: the words for it are made
// where they are shown (GuidanceTexts.h, the windows' panels, the command line).
#pragma once

namespace core {

enum class SupplyState { Off, On };

struct SupplyReading {
    SupplyState state = SupplyState::Off;
    double volts = 0.0;  // measured on pin 9
    bool on() const { return state == SupplyState::On; }
    bool operator==(const SupplyReading&) const = default;
};

}  // namespace core
