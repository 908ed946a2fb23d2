#include "Activation.h"

#include "CableProtocol.h"
#include "GuidanceTexts.h"
#include "ScopeExit.h"
#include "SupplyStatus.h"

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
    channel.open(portName, 300);
    run.opened = channel.isOpen();
    if (!run.opened)
        return false;
    channel.clearDtr();
    identifyCable(channel, run);
    if (run.detected) {
        channel.progress().identified(run.identity, run.version);
        channel.progress().guidance(readingStatusText);
        run.detected = readSupplyStatus(channel, run.powerState, run.voltageText);
    }
    if (run.detected)
        channel.progress().supplyFound(run.powerState, run.voltageText);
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
    if (run.powerState == " ON")
        return Verdict::SupplyAlreadyOn;
    return poweredWithoutTheCable(channel, measuredVolts(run.voltageText));
}

// Nothing powers the relay: switch the supply on at 10.4 V and look again; when no
// powered relay comes up, switch off, reset and tell the user why.
void switchSupplyOn(CommandChannel& channel, CableRun& run)
{
    channel.progress().switchingSupplyOn();
    channel.send("m9");
    channel.pause(Pause::afterSwitching);
    conclude(channel, run, Verdict::PowerNotConfirmed);
    run.detected = readSupplyStatus(channel, run.powerState, run.voltageText);
    const double powered = run.detected ? measuredVolts(run.voltageText) : 0.0;

    if (run.detected && channel.dsr() && powered >= 3) {
        if (powered >= 8) {
            conclude(channel, run, Verdict::PowersPhase2);
            return;
        }
        channel.pause(Pause::beforePhase1Reread);
        run.detected = readSupplyStatus(channel, run.powerState, run.voltageText);
        conclude(channel, run, Verdict::PowersPhase1);
        return;
    }

    channel.send("m0");
    channel.pause(Pause::afterVoltageChoice);
    channel.send("mR");
    channel.pause(Pause::afterSwitching);
    run.detected = readSupplyStatus(channel, run.powerState, run.voltageText);
    channel.progress().beep();
    if (run.detected) {
        if (powered < 3)
            conclude(channel, run, Verdict::ShortCircuit);
        else if (!channel.dsr())
            conclude(channel, run, Verdict::RelayNotConnected);
    }
}

// The DSR line as the run ends, while the port is still open; a port that did not open
// shows it off, but the run holds no reading.
void readLink(CommandChannel& channel, CableRun& run)
{
    const bool dsrOn = channel.dsr();
    if (run.opened)
        run.dsr = dsrOn;
    channel.progress().linkFound(dsrOn);
}

}  // namespace

void identifyCable(CommandChannel& channel, CableRun& run)
{
    channel.send("mI");
    channel.progress().guidance(identifyingCableText);
    run.identity.assign(identityLength, ' ');
    const int identityBytes = channel.receive(500, run.identity);
    run.detected = isIdentity(run.identity, identityBytes);
    run.identity.pop_back();
    if (!run.detected)
        return;

    run.version.assign(versionLength, ' ');
    const int versionBytes = channel.ask("mV", 300, run.version);
    if (versionBytes == versionLength)
        run.detected = isVersion(run.version, versionBytes);
    else if (channel.portGone())
        run.detected = false;  // unplugged: the reply never came, which says nothing of the firmware
    else
        run.version = "proto\r";  // a prototype cable has no firmware version
    run.version.pop_back();
    run.identified = run.detected;
}

void activate(CommandChannel& channel, const std::string& portName, CableRun& run)
{
    ScopeExit closePort([&] { channel.close(); });
    if (identifyAndReadStatus(channel, portName, run)) {
        const Verdict found = startingPoint(channel, run);
        conclude(channel, run, found);
        if (found == Verdict::Unpowered)
            switchSupplyOn(channel, run);
    }
    readLink(channel, run);
}

void readCableStatus(CommandChannel& channel, const std::string& portName, CableRun& run)
{
    ScopeExit closePort([&] { channel.close(); });
    if (identifyAndReadStatus(channel, portName, run))
        conclude(channel, run, startingPoint(channel, run));
    readLink(channel, run);
}

}  // namespace core
