#include "ReadBackMeaning.h"

#include "SupplyTable.h"

namespace core {

namespace {
double thresholdOf(int item)
{
    return supplySettings.at(std::size_t(item)).threshold;
}
}  // namespace

ReadBackMeaning readBackMeaning(std::optional<int> settingAsked, const SupplyReading& readBack,
                                std::optional<bool> dsrOn)
{
    const bool offAsked = settingAsked == stopItem;
    if (!readBack.on())
        return offAsked || !settingAsked ? ReadBackMeaning::AsAsked : ReadBackMeaning::StayedOff;
    if (offAsked)
        return ReadBackMeaning::StillOn;
    // Strictly below, as the window's supply choice gives a setting up; a supply that is on
    // below the lowest setting's threshold delivers nothing, whatever the command.
    const int item = settingAsked.value_or(stopItem + 1);
    if (readBack.volts < thresholdOf(item))
        return dsrOn == true ? ReadBackMeaning::HeldDownByRelay : ReadBackMeaning::TooLow;
    if (settingAsked && item < highestItem && readBack.volts > thresholdOf(item + 1))
        return ReadBackMeaning::TooHigh;
    return ReadBackMeaning::AsAsked;
}

}  // namespace core
