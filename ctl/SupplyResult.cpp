#include "SupplyResult.h"

#include "ReadBackMeaning.h"
#include "SupplyTable.h"


namespace ctl {

namespace {

const std::string offHint = " tarvo_k7_ctl off switches the supply off.";

core::SupplyCommandKind kindOf(Command command)
{
    if (command == Command::Reset)
        return core::SupplyCommandKind::Reset;
    if (command == Command::StoreDefault)
        return core::SupplyCommandKind::StoreDefault;
    return core::SupplyCommandKind::Setting;
}

// The command's result as the read-back shows it: the supply, or for reset and
// store-default what they did.
std::string resultText(const core::SupplyReading& supply, Command command)
{
    if (kindOf(command) == core::SupplyCommandKind::Setting)
        return core::supplyOnPin9(supply);
    return core::supplyCommandResult(kindOf(command), supply);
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
                          const Invocation& invocation)
{
    SupplyResult result{outcomeOf(meaning), resultText(supply, invocation.command), {}};
    if (meaning != core::ReadBackMeaning::AsAsked)
        result.error = core::readBackFinding(meaning, kindOf(invocation.command),
                                             invocation.command == Command::Off ? core::stopItem : invocation.supplyItem,
                                             supply) +
                       whatToDo(meaning);
    return result;
}

}  // namespace ctl
