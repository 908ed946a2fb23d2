// The cable of the Activate benchmarks: an unpowered phase 2 relay, with the supply already
// switched on (Activate only reads the status) or not (Activate switches it on).
#pragma once

#include "SimulatedCable.h"

#include <memory>

namespace bench {

inline std::shared_ptr<sim::SimulatedCable> activateCable(bool supplyAlreadyOn)
{
    auto cable = std::make_shared<sim::SimulatedCable>();
    cable->setRelay(sim::Relay::Phase2Unpowered);
    if (supplyAlreadyOn) {
        cable->receive("m9");
        cable->clearRecord();
    }
    return cable;
}

}  // namespace bench
