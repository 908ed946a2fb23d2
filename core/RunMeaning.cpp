#include "RunMeaning.h"

#include "CableProtocol.h"
#include "PortList.h"
#include "SupplyTable.h"

namespace core {

std::optional<SupplyAsked> supplyAskedBy(Operation operation, int supplyItem)
{
    switch (operation) {
    case Operation::SupplyChoice:
        return SupplyAsked{SupplyCommandKind::Setting, supplyItem, supplyItem};
    case Operation::PowerOff:
        return SupplyAsked{SupplyCommandKind::Setting, stopItem, stopItem};
    case Operation::Reset:
        return SupplyAsked{SupplyCommandKind::Reset, stopItem, std::nullopt};
    case Operation::StoreDefault:
        return SupplyAsked{SupplyCommandKind::StoreDefault, stopItem, std::nullopt};
    case Operation::Status:
    case Operation::Activate:
        break;
    }
    return std::nullopt;
}

namespace {

RunRaised kindOf(const std::exception_ptr& raised)
{
    if (!raised)
        return RunRaised::Nothing;
    try {
        std::rethrow_exception(raised);
    } catch (const Interrupted&) {
        return RunRaised::StoppedAsAsked;
    } catch (const serial::SerialError&) {
        return RunRaised::PortFault;
    } catch (const CableProtocol::NumberFormatError&) {
        return RunRaised::UnreadableReading;
    } catch (...) {
    }
    return RunRaised::Other;
}

std::string raisedText(const std::exception_ptr& raised)
{
    try {
        std::rethrow_exception(raised);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
    }
    return "Unexpected failure";
}

// What stopped the run, in the user's words: a fault of the port names the port.
std::string stopWordsOf(const std::string& port, const std::exception_ptr& raised)
{
    if (!raised)
        return {};
    if (kindOf(raised) == RunRaised::PortFault)
        return talkFailedWords(port, raisedText(raised));
    return raisedText(raised);
}

// The read-back of the run's supply command, when one came back after it.
std::optional<ReadBackMeaning> readBackOf(const RunFacts& facts, const CableRun& run)
{
    const std::optional<SupplyAsked> asked = supplyAskedBy(facts.operation, facts.supplyItem);
    if (!asked || !run.detected || !run.supply || !run.supplyCommandSent || run.supplyUnconfirmed)
        return std::nullopt;
    return readBackMeaning(asked->setting, *run.supply, run.dsr);
}

// Whether the run's own command may have left the supply on, where no status read after
// it shows the supply off.
bool mayHaveLeftOn(const RunFacts& facts, const CableRun& run)
{
    if (run.supplyUnconfirmed)
        return true;
    const bool readOn = run.detected && run.supply && run.supply->on();
    if (run.switchedOffAgain == true || (run.detected && run.supply && !run.supply->on()))
        return false;
    switch (facts.operation) {
    case Operation::Activate:
        // "m9" went out, or the verdict is one that comes only after it.
        return run.supplyCommandSent || comesAfterSwitchingOn(run.verdict);
    case Operation::SupplyChoice:
        // A send that failed may have gone out in part; one after no TARVO K7 answered did
        // not. A Stop that reads back on left the supply on as well.
        return (facts.supplyItem > stopItem && run.opened && (run.identified || !facts.identifyFirst)) || readOn;
    case Operation::Reset:
    case Operation::StoreDefault:
        // The reset may have brought back an "on" default, and an unread status hides it.
        return run.detected ? readOn : run.supplyCommandSent;
    case Operation::PowerOff:
        // A switch-off that reads back on is not done: the supply is still on.
        return readOn;
    case Operation::Status:
        break;
    }
    return false;
}

void setSupplyKnown(RunMeaning& meaning, const RunFacts& facts, const CableRun& run)
{
    if (run.supplyUnconfirmed) {
        meaning.supply = SupplyKnown::MayBeOn;
    } else if (run.supply) {
        meaning.supply = run.supply->on() ? SupplyKnown::On : SupplyKnown::Off;
        meaning.reading = run.supply;
    }
    // Nothing reached a cable whose port did not open, nor one whose run stopped before its
    // first supply command: its supply is as it was. One read back off is off.
    const bool commandMayHaveGoneOut = run.opened && kindOf(facts.raised) != RunRaised::StoppedAsAsked;
    meaning.mayHaveLeftOn =
        commandMayHaveGoneOut && meaning.supply != SupplyKnown::Off && mayHaveLeftOn(facts, run);
}

RunMeaning meaningOfRun(const RunFacts& facts, const CableRun& run)
{
    RunMeaning meaning;
    meaning.heldElsewhere = facts.heldElsewhere;
    meaning.raised = kindOf(facts.raised);
    meaning.verdict = run.finalVerdict();
    meaning.readBack = readBackOf(facts, run);

    const bool raised = meaning.raised != RunRaised::Nothing;
    const bool noResult = raised || !run.detected;
    meaning.wentWrong = noResult || run.supplyUnconfirmed ||
                        (meaning.readBack && *meaning.readBack != ReadBackMeaning::AsAsked);
    if (facts.toldElsewhere) {
        setSupplyKnown(meaning, facts, run);
        return meaning;
    }
    meaning.cableGone = meaning.wentWrong && facts.listedWhenChosen && !facts.listedNow;
    meaning.portGone = meaning.wentWrong && run.opened && (facts.portLost || meaning.cableGone);

    if (noResult) {
        RunFailure failure = failureOf(run, facts.openFailure, facts.openFailureText, stopWordsOf(run.port, facts.raised));
        // Pulled out while the port was open: that is what the user needs to know. A port
        // that failed under the run, or a send that could not go out, then only echoes the
        // unplug (Windows: "Read error (Error: 109)"), so it takes no box of its own.
        if (meaning.portGone)
            failure = {FailureCause::Unplugged, run.port, {}};
        else if (raised)
            meaning.errorBoxText = raisedText(facts.raised);
        meaning.failure = failure;
    }

    // Its cable gone, a port's supply feeds nothing, whatever was read before.
    if (!meaning.cableGone)
        setSupplyKnown(meaning, facts, run);
    return meaning;
}

}  // namespace

RunMeaning meaningOf(const RunFacts& facts)
{
    if (!facts.heldElsewhere)
        return meaningOfRun(facts, facts.run);
    // A port another program holds counts as one that did not open: nothing that changes
    // the supply went to it, and nothing it answered stands.
    CableRun notOpened;
    notOpened.port = facts.run.port;
    RunFacts held{notOpened, facts.operation, facts.supplyItem, facts.identifyFirst, facts.openFailure,
                  facts.openFailureText, true, facts.portLost, nullptr, facts.listedWhenChosen, facts.listedNow,
                  facts.toldElsewhere};
    return meaningOfRun(held, notOpened);
}

RunFacts withChannelFacts(RunFacts facts, const CommandChannel& channel)
{
    facts.openFailure = channel.openFailure();
    facts.openFailureText = channel.openFailureText();
    facts.heldElsewhere = channel.heldElsewhere();
    facts.portLost = channel.lostThePort();
    // A port that was never listed says nothing by the list: it is not looked up.
    facts.listedNow = facts.listedWhenChosen && isPresentUsbSerialPort(facts.run.port);
    return facts;
}

}  // namespace core
