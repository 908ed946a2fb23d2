#include "CableCommands.h"

#include "BlockingChannel.h"
#include "CableOperation.h"
#include "CommandChannel.h"
#include "ConsoleProgress.h"
#include "FailureMessage.h"
#include "GuidanceTexts.h"
#include "Interruption.h"
#include "PortChoice.h"
#include "PortList.h"
#include "ReadBackMeaning.h"
#include "RunMeaning.h"
#include "SupplyResult.h"
#include "SupplySetting.h"
#include "SupplyTable.h"
#include "TerminationSignals.h"
#include "Text.h"

#include <optional>

namespace ctl {

namespace {

const std::string notOfferedText =
    "This TARVO K7 cable gives no firmware version (prototype): storing the power-up default is not offered.";
// Not "not detected": the cable got the command, and another port is not the answer.
const std::string unconfirmedText =
    "The supply command reached the TARVO K7 cable, but its state could not be read back:\n"
    "the supply on pin 9 may be on. Check the cable, then run tarvo_k7_ctl status.";

// What to do about a relay that has no power, which status only reads.
const std::string activateHint =
    "Connect the TARVO K7 cable to the Tarvo Rv60 relay, then run tarvo_k7_ctl activate to switch its supply on.";

// The commands whose result is a verdict about the relay's power.
bool givesVerdict(Command command)
{
    return command == Command::Status || command == Command::Activate;
}

// What the user reads when no port could be chosen.
void reportNoChoice(Report& report, const PortChoice& choice)
{
    report.outcome = choice.failure;
    report.verdict = choice.verdict;
    report.detail = choice.detail;
}

Report listPorts(Report report)
{
    report.ports = core::presentUsbSerialPorts();
    report.outcome = Outcome::Ready;
    if (report.ports.empty())
        reportNoChoice(report, chooseAmong(report.ports));
    return report;
}

Report reportFor(const Invocation& invocation)
{
    Report report;
    report.command = commandName(invocation.command);
    if (invocation.command == Command::Supply)
        report.setting = settingVolts(invocation.supplyItem);
    return report;
}

// The cable operation a command runs; none for the commands that talk to no cable.
std::optional<core::Operation> operationOf(Command command)
{
    switch (command) {
    case Command::Status: return core::Operation::Status;
    case Command::Activate: return core::Operation::Activate;
    case Command::Supply: return core::Operation::SupplyChoice;
    case Command::Reset: return core::Operation::Reset;
    case Command::StoreDefault: return core::Operation::StoreDefault;
    case Command::Off: return core::Operation::PowerOff;
    case Command::List:
    case Command::Doctor: break;
    }
    return std::nullopt;
}

// The cable answered and its status was read: what the user reads and how it ends.
void judgeDetected(Report& report, const Invocation& invocation, const core::RunMeaning& meaning)
{
    const core::CableRun& run = *report.run;
    if (givesVerdict(invocation.command)) {
        const core::Verdict verdict = meaning.verdict;
        report.cableVerdict = verdict;
        report.verdict = core::verdictText(verdict);
        report.outcome = core::relayHasPower(verdict) ? Outcome::Ready : Outcome::NotReady;
        if (verdict == core::Verdict::Unpowered)
            report.detail = activateHint;
    } else {
        const core::SupplyAsked asked = *core::supplyAskedBy(*operationOf(invocation.command), invocation.supplyItem);
        const SupplyResult result = supplyResult(*meaning.readBack, *run.supply, asked);
        report.outcome = result.outcome;
        report.verdict = result.verdict;
        report.error = result.error;
    }
}

// What raised out of the run, as the command line's outcome: an unreadable reading is no
// answer from the cable; anything else is a failure of the port or of the program.
std::optional<Outcome> outcomeOf(core::RunRaised raised)
{
    switch (raised) {
    case core::RunRaised::Nothing:
        return std::nullopt;
    case core::RunRaised::UnreadableReading:
        return Outcome::NotDetected;
    case core::RunRaised::PortFault:
    case core::RunRaised::StoppedAsAsked:  // reported as stopped, before any outcome
    case core::RunRaised::Other:
        break;
    }
    return Outcome::PortError;
}

// A run that failed gets no verdict text: the window's "not detected... Try an other COM
// port" would contradict the failure's own message, which the caller adds.
void judge(Report& report, const Invocation& invocation, const core::RunMeaning& meaning)
{
    const core::CableRun& run = *report.run;
    if (meaning.supply == core::SupplyKnown::MayBeOn) {
        report.outcome = Outcome::Unconfirmed;
        report.verdict = unconfirmedText;
        return;
    }
    if (!run.opened)
        report.outcome = Outcome::PortError;
    else if (const std::optional<Outcome> failure = outcomeOf(meaning.raised))
        report.outcome = failure;
    else if (run.notOffered)
        report.outcome = Outcome::NotReady;
    else if (!run.detected)
        report.outcome = Outcome::NotDetected;
    else
        return judgeDetected(report, invocation, meaning);
    if (run.notOffered)
        report.verdict = notOfferedText;
    if (report.outcome == Outcome::NotDetected && givesVerdict(invocation.command))
        report.cableVerdict = core::Verdict::NotDetected;
}

// A failure the command line tells in its own words; an unconfirmed supply command and a
// command the cable does not offer have theirs in the verdict already, a read-back other
// than asked in its error.
bool explainsItsFailure(const Report& report)
{
    return report.outcome && isFailure(*report.outcome) && report.outcome != Outcome::Unconfirmed &&
           !isReadBackOtherThanAsked(*report.outcome);
}

// A run that failed because the cable was unplugged: whatever step the failure came at,
// one cause, and a cable that is gone feeds nothing.
void reportUnplugged(Report& report, const Invocation& invocation)
{
    report.outcome = Outcome::NotDetected;
    report.verdict.clear();
    if (givesVerdict(invocation.command))
        report.cableVerdict = core::Verdict::NotDetected;
    report.error = unpluggedMessage(report.port);
    report.detail.clear();
    report.meaning->supply = core::SupplyKnown::Unknown;
    report.meaning->reading.reset();
    // A version reply cut short by the unplug says nothing of the firmware: the run did not
    // tell this cable from a prototype.
    if (!report.run->version)
        report.run->identified = false;
}

// Runs the cable operation; a failure that stops it is handed back, not raised (the port
// is closed by then). `stopped`: an interruption stopped it before anything changed the
// supply.
std::exception_ptr runCatchingFailure(const Invocation& invocation, core::CommandChannel& channel, core::CableRun& run,
                                      bool& stopped)
{
    try {
        // The supply commands first check that a TARVO K7 answers: nothing identified it before.
        if (const std::optional<core::Operation> operation = operationOf(invocation.command))
            core::runOperation(channel, *operation, run.port, run, invocation.supplyItem, core::FirstIdentify::Yes);
    } catch (const core::Interrupted&) {
        stopped = true;
    } catch (const std::exception&) {
        return std::current_exception();
    }
    return nullptr;
}

}  // namespace

Report runCommand(const Invocation& invocation, std::ostream& progressOut)
{
    Report report = reportFor(invocation);
    if (invocation.command == Command::List)
        return listPorts(std::move(report));

    const PortChoice choice = choosePort(invocation.port);
    if (choice.port.empty()) {
        reportNoChoice(report, choice);
        return report;
    }
    report.port = choice.port;
    if (core::terminationExitStatus())
        return report;  // nothing was sent yet: stop here

    ConsoleProgress progress(progressOut);
    core::BlockingChannel cable(progress);
    // The cable is identified before anything acts on it: the look for other holders is
    // made meanwhile, in the waits for its replies, not before the first command.
    cable.port.holderLook = serial::SerialPort::HolderLook::BesideTheOpen;
    core::CommandChannel& channel = cable.channel;
    // An interruption before the supply was touched stops the run at its next command;
    // from the first supply command on, the notice says that the command runs to its end
    // (noted first: a signal in between is told "finishing", never "not switched").
    channel.setStopRequest([](const std::string&, core::SupplyEffect effect) {
        if (effect == core::SupplyEffect::Changes)
            supplyCommandGoingOut();
        return core::terminationExitStatus() != 0;
    });
    report = runOnChannel(invocation, choice.port, channel, progress, choice.listed);
    if (report.meaning && report.meaning->portGone && report.outcome && isFailure(*report.outcome))
        reportUnplugged(report, invocation);
    return report;
}

Report runOnChannel(const Invocation& invocation, const std::string& port, core::CommandChannel& channel,
                    ConsoleProgress& progress, bool listedWhenChosen)
{
    Report report = reportFor(invocation);
    report.port = port;
    core::CableRun run;
    run.port = port;
    bool stopped = false;
    core::RunFacts facts{run, operationOf(invocation.command).value_or(core::Operation::Status), invocation.supplyItem,
                         true};
    facts.raised = runCatchingFailure(invocation, channel, run, stopped);
    facts.listedWhenChosen = listedWhenChosen;
    const core::RunMeaning meaning = core::meaningOf(core::withChannelFacts(facts, channel));
    if (meaning.heldElsewhere) {
        // Another program holds the port: nothing that changes the supply went to it, and
        // the run is told as a port that did not open, as when the look came first.
        run = core::CableRun{};
        run.port = port;
    }
    report.run = run;
    report.meaning = meaning;
    if (stopped) {
        report.stopped = true;  // no outcome: the command did not get to its result
        progress.finish(report.verdict);
        return report;
    }
    judge(report, invocation, meaning);
    if (explainsItsFailure(report)) {
        report.error = failureMessage(*meaning.failure, meaning.raised);
        // The supply command was carried out and read back before the failure: say what it left.
        if (run.supplyCommandSent && meaning.reading)
            report.detail = (run.switchedOffAgain == true ? "The supply was switched off again and reads back "
                                                          : "After the supply command the supply reads back ") +
                            core::supplyOnPin9(*meaning.reading) + ".";
    }
    progress.finish(report.verdict);
    return report;
}

}  // namespace ctl
