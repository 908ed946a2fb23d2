#include "SupplyResult.h"

#include "GuidanceTexts.h"
#include "ReadBackMeaning.h"
#include "SupplySetting.h"
#include "SupplyTable.h"

#include <optional>

namespace ctl {

namespace {

const std::string offHint = " tarvo_k7_ctl off switches the supply off.";

// The setting the command asked for: its voltage, stop for off; none for reset and
// store-default, which leave the setting to the cable.
std::optional<int> settingAsked(const Invocation& invocation)
{
    if (invocation.command == Command::Supply)
        return invocation.supplyItem;
    if (invocation.command == Command::Off)
        return core::stopItem;
    return std::nullopt;
}

std::string resultText(const core::SupplyReading& supply, Command command)
{
    if (command == Command::Reset)
        return "The supply was reset and came back " + supplyOnPin9(supply);
    if (command == Command::StoreDefault)
        return "Stored as the cable's power-up default: " + supplyOnPin9(supply);
    return supplyOnPin9(supply);
}

// "The supply was set to 8 V, but it reads back Power ON, 5.5V on pin 9"; for reset and
// store-default their result as it stands.
std::string readBackText(const core::SupplyReading& supply, const Invocation& invocation)
{
    switch (invocation.command) {
    case Command::Supply:
        if (invocation.supplyItem != core::stopItem)
            return "The supply was set to " + settingText(invocation.supplyItem) + " V, but it reads back " +
                   supplyOnPin9(supply);
        [[fallthrough]];
    case Command::Off:
        return "The supply was switched off, but it reads back " + supplyOnPin9(supply);
    default:
        return resultText(supply, invocation.command);
    }
}

// What the read-back shows, when it is not what was asked, and what to do.
std::string otherThanAsked(core::ReadBackMeaning meaning, const Invocation& invocation)
{
    const bool setting = invocation.command == Command::Supply;
    switch (meaning) {
    case core::ReadBackMeaning::AsAsked:
        break;
    case core::ReadBackMeaning::StillOn:
        return ": the supply is still on. Run tarvo_k7_ctl off again; if it stays on, unplug the cable.";
    case core::ReadBackMeaning::StayedOff:
        return ": the setting is not delivered, the cable did not switch the supply on. Check the cable, then try "
               "again.";
    case core::ReadBackMeaning::HeldDownByRelay:
        return std::string(setting ? ": the setting is not delivered" : ": no setting's voltage comes up") +
               ", the relay on the cable (its link is up) holds the voltage down, as a phase 1 relay does." + offHint;
    case core::ReadBackMeaning::TooLow:
        return std::string(setting ? ": the setting is not delivered" : ": no setting's voltage comes up") +
               " (short circuit?). Check what is connected to pin 9;" + offHint;
    case core::ReadBackMeaning::TooHigh:
        return ": the voltage on pin 9 is above the setting, the cable did not take it." + offHint;
    }
    return {};
}

Outcome outcomeOf(core::ReadBackMeaning meaning)
{
    switch (meaning) {
    case core::ReadBackMeaning::AsAsked:
        return Outcome::Ready;
    case core::ReadBackMeaning::StillOn:
        return Outcome::StillOn;
    case core::ReadBackMeaning::TooHigh:
        return Outcome::AboveSetting;
    case core::ReadBackMeaning::StayedOff:
    case core::ReadBackMeaning::HeldDownByRelay:
    case core::ReadBackMeaning::TooLow:
        break;
    }
    return Outcome::NotDelivered;
}

}  // namespace

std::string supplyOnPin9(const core::SupplyReading& supply)
{
    return core::powerText(supply.state) + ", " + core::voltsText(supply.volts) + " on pin 9";
}

SupplyResult supplyResult(const core::CableRun& run, const Invocation& invocation)
{
    const core::SupplyReading& supply = *run.supply;
    const core::ReadBackMeaning meaning = core::readBackMeaning(settingAsked(invocation), supply, run.dsr);
    SupplyResult result{outcomeOf(meaning), resultText(supply, invocation.command), {}};
    if (meaning != core::ReadBackMeaning::AsAsked)
        result.error = readBackText(supply, invocation) + otherThanAsked(meaning, invocation);
    return result;
}

}  // namespace ctl
