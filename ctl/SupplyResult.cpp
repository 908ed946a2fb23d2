#include "SupplyResult.h"

#include "ReadBackMeaning.h"

namespace ctl {

namespace {

const std::string offHint = " tarvo_k7_ctl off switches the supply off.";

// The command's result as the read-back shows it: the supply, or for reset and
// store-default what they did.
std::string resultText(const core::SupplyReading& supply, core::SupplyCommandKind kind)
{
    if (kind == core::SupplyCommandKind::Setting)
        return core::supplyOnPin9(supply);
    return core::supplyCommandResult(kind, supply);
}

// What to do about a read-back other than asked, after the core's words for what it shows.
std::string whatToDo(core::ReadBackMeaning meaning)
{
    switch (meaning) {
    case core::ReadBackMeaning::AsAsked:
        break;
    case core::ReadBackMeaning::StillOn:
        return " Run tarvo_k7_ctl off again; if it stays on, unplug the cable.";
    case core::ReadBackMeaning::StayedOff:
        return " Check the cable, then try again.";
    case core::ReadBackMeaning::TooLow:
        return " Check what is connected to pin 9;" + offHint;
    case core::ReadBackMeaning::HeldDownByRelay:
    case core::ReadBackMeaning::TooHigh:
        return offHint;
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

SupplyResult supplyResult(core::ReadBackMeaning meaning, const core::SupplyReading& supply,
                          const core::SupplyAsked& asked)
{
    SupplyResult result{outcomeOf(meaning), resultText(supply, asked.kind), {}};
    if (meaning != core::ReadBackMeaning::AsAsked)
        result.error = core::readBackFinding(meaning, asked.kind, asked.item, supply) + whatToDo(meaning);
    return result;
}

}  // namespace ctl
