#include "Activation.h"

#include "CableProtocol.h"
#include "GuidanceTexts.h"
#include "ScopeExit.h"
#include "SupplyReadBack.h"
#include "SupplyStatus.h"
#include "SupplyTable.h"

using namespace CableProtocol;

namespace core {

namespace {

// The run's verdict moves on, and the user reads its text.
void conclude(CommandChannel& channel, CableRun& run, Verdict verdict)
{
    run.verdict = verdict;
    channel.progress().concluded(verdict);
}

// Opens the port, identifies the cable and reads its status: Activate's steps before
// the supply decision. Whether all went well.
bool identifyAndReadStatus(CommandChannel& channel, const std::string& portName, CableRun& run)
{
    run.port = portName;
    channel.open(portName, CableProtocol::baudRate);
    run.opened = channel.isOpen();
    if (!run.opened)
        return false;
    channel.clearDtr();
    if (identifyCable(channel, run)) {
        channel.progress().identified(run.identity, run.version);
        channel.progress().step(Step::ReadingStatus);
        run.detected = readSupplyBack(channel, run);
    }
    if (run.detected)
        channel.progress().supplyFound(*run.supply);
    return run.detected;
}

// With the supply off, a voltage on pin 9 and DSR on come from the relay's own supply.
// DSR is asked afresh at each test.
Verdict poweredWithoutTheCable(CommandChannel& channel, double volts)
{
    if (volts > 3 && volts <= 8 && channel.dsr())
        return Verdict::OwnSupplyPhase1;
    if (volts > 8 && channel.dsr())
        return Verdict::OwnSupplyPhase2;
    if (channel.dsr())
        return Verdict::UnknownDevice;
    return Verdict::Unpowered;
}

// What the first status read shows, before anything is switched.
Verdict startingPoint(CommandChannel& channel, const CableRun& run)
{
    if (run.supply->on())
        return Verdict::SupplyAlreadyOn;
    return poweredWithoutTheCable(channel, run.supply->volts);
}

// Nothing powers the relay: switch the supply on at 10.4 V and look again; when no
// powered relay comes up, switch off, reset and tell the user why.
void switchSupplyOn(CommandChannel& channel, CableRun& run)
{
    channel.ruleOutOtherHolders();  // before the user is told that the supply goes on
    channel.progress().switchingSupplyOn();
    sendSupplyCommand(channel, run, activateSwitchOn);
    conclude(channel, run, Verdict::PowerNotConfirmed);
    run.detected = readSupplyBack(channel, run);
    const double powered = run.detected ? run.supply->volts : 0.0;

    if (run.detected && channel.dsr() && powered >= 3) {
        if (powered >= 8) {
            conclude(channel, run, Verdict::PowersPhase2);
            return;
        }
        channel.pause(Pause::beforePhase1Reread);
        run.detected = readSupplyBack(channel, run);
        conclude(channel, run, Verdict::PowersPhase1);
        return;
    }

    sendSupplyCommand(channel, run, activateSwitchOff);
    sendSupplyCommand(channel, run, activateReset);
    run.detected = readSupplyBack(channel, run);
    channel.progress().beep();
    if (run.detected) {
        if (powered < 3)
            conclude(channel, run, Verdict::ShortCircuit);
        else if (!channel.dsr())
            conclude(channel, run, Verdict::RelayNotConnected);
    }
}

// A status read after the last supply command showed the supply off.
bool supplyKnownOff(const CableRun& run)
{
    return !run.supplyUnconfirmed && run.supply && !run.supply->on();
}

// After "m9": the supply is on for the relay it powers, as the last status read showed.
bool powersTheRelay(const CableRun& run)
{
    return run.detected && !run.supplyUnconfirmed && relayHasPower(run.verdict);
}

// "m0" once more after "m9", with the same pause as the switch-off before the reset, and
// a status read that must show the supply off. Until it does, the supply may be on. A
// read that fails leaves the run without a status.
void switchOffAgain(CommandChannel& channel, CableRun& run)
{
    run.switchedOffAgain = false;
    run.supplyUnconfirmed = true;
    channel.progress().switchingOffAgain();
    sendSupplyCommand(channel, run, activateSwitchOff);
    run.detected = readSupplyBack(channel, run) && run.detected;
    run.switchedOffAgain = supplyKnownOff(run);
    run.supplyUnconfirmed = !*run.switchedOffAgain;
}

// A step failed once "m9" had gone out: where the port still answers, the supply goes off
// before the failure passes on; where it does not, the run says that it may be on.
void switchOffAfterFailure(CommandChannel& channel, CableRun& run) noexcept
{
    if (!run.supplyCommandSent || run.switchedOffAgain.has_value() || supplyKnownOff(run))
        return;
    try {
        switchOffAgain(channel, run);
    } catch (...) {
        // The failure that stopped the run is the one to report; this one only means
        // that the supply may be on, which the run says already.
    }
}

}  // namespace

bool identifyCable(CommandChannel& channel, CableRun& run)
{
    run.wrongReply.clear();
    run.identified = false;
    channel.send(identifyCommand, SupplyEffect::None);
    channel.progress().step(Step::IdentifyingCable);
    std::string identityReply(identityLength, ' ');
    const int identityBytes = channel.receive(500, identityReply);
    if (!isIdentity(identityReply, identityBytes))
        return false;
    run.identity = identityReply.substr(0, identityLength - 1);  // without its carriage return

    std::string versionReply(versionLength, ' ');
    const int versionBytes = channel.ask(versionCommand, 300, versionReply);
    run.version.reset();  // a prototype cable has no firmware version: it sends another length
    if (versionBytes == versionLength) {
        if (!isVersion(versionReply, versionBytes)) {
            run.wrongReply = channel.strayBytes().empty() ? "the version reply was garbled" : channel.strayBytes();
            return false;
        }
        run.version = versionReply.substr(0, versionLength - 1);  // the last byte is no part of it
    } else if (channel.portGone()) {
        return false;  // unplugged: the reply never came, which says nothing of the firmware
    }
    run.identified = true;
    return true;
}

void readLink(CommandChannel& channel, CableRun& run, bool tell)
{
    bool dsrOn = false;
    try {
        dsrOn = channel.dsr();
    } catch (const serial::SerialError&) {
        if (run.detected)
            throw;
        return;  // no reading, and none to show
    }
    if (run.opened)
        run.dsr = dsrOn;
    if (tell)
        channel.progress().linkFound(dsrOn);
}

void activate(CommandChannel& channel, const std::string& portName, CableRun& run)
{
    ScopeExit closePort([&] { channel.close(); });
    try {
        if (identifyAndReadStatus(channel, portName, run)) {
            const Verdict found = startingPoint(channel, run);
            conclude(channel, run, found);
            if (found == Verdict::Unpowered) {
                switchSupplyOn(channel, run);
                // Once switched on, the supply stays on only for a relay it powers: not
                // after a status read that failed, nor when the reset brought a stored
                // power-up default back on.
                if (!powersTheRelay(run) && !supplyKnownOff(run))
                    switchOffAgain(channel, run);
            }
        }
        readLink(channel, run);
    } catch (...) {
        switchOffAfterFailure(channel, run);
        throw;
    }
}

void readCableStatus(CommandChannel& channel, const std::string& portName, CableRun& run)
{
    ScopeExit closePort([&] { channel.close(); });
    if (identifyAndReadStatus(channel, portName, run))
        conclude(channel, run, startingPoint(channel, run));
    readLink(channel, run);
}

}  // namespace core
