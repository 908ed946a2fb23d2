#include "ReadBackMeaning.h"

#include "GuidanceTexts.h"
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

std::string supplyOnPin9(const SupplyReading& reading)
{
    return powerText(reading.state).append(", ").append(voltsText(reading.volts)).append(" on pin 9");
}

namespace {
// "The supply was set to 8 V, but it reads back Power ON, 5.5V on pin 9", and the result
// as it stands for a reset and a store default.
std::string whatWasAskedAndRead(SupplyCommandKind kind, int item, const SupplyReading& readBack)
{
    if (kind != SupplyCommandKind::Setting)
        return supplyCommandResult(kind, readBack);
    std::string words = "The supply";
    if (item == stopItem)
        words.append(" was switched off");
    else
        words.append(" was set to ").append(settingVoltsText(item)).append(" V");
    return words.append(", but it reads back ").append(supplyOnPin9(readBack));
}
}  // namespace

std::string supplyCommandResult(SupplyCommandKind kind, const SupplyReading& readBack)
{
    if (kind == SupplyCommandKind::Reset)
        return "The supply was reset and came back " + supplyOnPin9(readBack);
    return "Stored as the cable's power-up default: " + supplyOnPin9(readBack);
}

std::string readBackShows(ReadBackMeaning meaning, SupplyCommandKind kind)
{
    const std::string notDelivered =
        kind == SupplyCommandKind::Setting ? "the setting is not delivered" : "no setting's voltage comes up";
    switch (meaning) {
    case ReadBackMeaning::AsAsked:
        break;
    case ReadBackMeaning::StillOn:
        return "the supply is still on";
    case ReadBackMeaning::StayedOff:
        return "the setting is not delivered, the cable did not switch the supply on";
    case ReadBackMeaning::HeldDownByRelay:
        return notDelivered + ", the relay on the cable (its link is up) holds the voltage down, as a phase 1 relay does";
    case ReadBackMeaning::TooLow:
        return notDelivered + " (short circuit?)";
    case ReadBackMeaning::TooHigh:
        return "the voltage on pin 9 is above the setting, the cable did not take it";
    }
    return {};
}

std::string readBackFinding(ReadBackMeaning meaning, SupplyCommandKind kind, int item, const SupplyReading& readBack)
{
    std::string words = whatWasAskedAndRead(kind, item, readBack);
    const std::string shows = readBackShows(meaning, kind);
    return shows.empty() ? words.append(".") : words.append(": ").append(shows).append(".");
}

}  // namespace core
