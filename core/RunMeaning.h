// What one cable run means, decided once: the supply as the run left it, the verdict, why
// the run did not reach its result, and whether its port or cable went away. Every front
// end reads it: the windows' guidance, cause line and memory of supplies left on,
// tarvo_k7_ctl's outcome, exit status and words.
#pragma once

#include "CableOperation.h"
#include "CableRun.h"
#include "CommandChannel.h"
#include "ReadBackMeaning.h"
#include "RunFailure.h"
#include "SerialPort.h"
#include "SupplyReading.h"
#include "Verdict.h"

#include <exception>
#include <optional>
#include <string>

namespace core {

// The supply on pin 9 as known once the run is over.
enum class SupplyKnown {
    Off,      // a status read after the run's last supply command (or its only one) shows it off
    On,       // the same, showing it on
    MayBeOn,  // a supply command went out and no status read came back after it
    Unknown,  // nothing was read that stands (the port did not open, the cable went away, ...)
};

// What raised out of the run, by the kind of the front ends' words for it.
enum class RunRaised {
    Nothing,
    PortFault,          // the serial port failed while the run talked to the cable
    UnreadableReading,  // a reply that should hold a number holds none
    StoppedAsAsked,     // stopped before its first supply command (core::Interrupted)
    Other,
};

// What a run left to go by: the run itself, what it was asked to do, and what its channel
// and the port list know of it.
struct RunFacts {
    const CableRun& run;
    Operation operation = Operation::Status;
    int supplyItem = -1;          // SupplyChoice: the item of the supply choice
    bool identifyFirst = false;   // the run asked who answers before its supply command
    // Why the port did not open, or was found held by another program after it opened
    // (CommandChannel::openFailure(), openFailureText(), heldElsewhere()).
    std::optional<serial::SerialError> openFailure{};
    std::string openFailureText{};
    bool heldElsewhere = false;
    bool portLost = false;        // CommandChannel::lostThePort()
    std::exception_ptr raised{};  // what stopped the run; null when nothing did
    // The port was listed among the USB serial ports when it was chosen, and is now. A
    // port that was never listed (named, not USB) says nothing by the list.
    bool listedWhenChosen = true;
    bool listedNow = true;
    // How the run ended is told by other means (a stop it was asked for, the program's exit
    // on its way out): no cause, box or unplug is made of it.
    bool toldElsewhere = false;
};

// `facts` with what `channel` keeps of its last run (why its port did not open, whether
// another program holds it, whether it went away) and whether the port is listed now.
RunFacts withChannelFacts(RunFacts facts, const CommandChannel& channel);

struct RunMeaning {
    SupplyKnown supply = SupplyKnown::Unknown;
    std::optional<SupplyReading> reading;  // Off, On: the status read that shows it
    // This run's own command may have left the supply on (a voltage set, Activate's "m9", a
    // command not read back, a switch-off that reads back on): whoever keeps track of
    // supplies to switch off at the end counts the port.
    bool mayHaveLeftOn = false;
    // Status, Activate: what the user is told; NotDetected for a run that lost the cable.
    Verdict verdict = Verdict::NotDetected;
    // A supply command's read-back that stands, judged against what was asked.
    std::optional<ReadBackMeaning> readBack;
    // The run reached no result that stands: it raised, the cable did not answer or its
    // status was not read, the supply was not read back, or it reads back other than asked.
    bool wentWrong = false;
    RunRaised raised = RunRaised::Nothing;
    // Why the run did not reach its result; none when it did.
    std::optional<RunFailure> failure;
    // What raised, as the default error box says it; none where no box comes up (nothing
    // raised, or it only echoes an unplug).
    std::optional<std::string> errorBoxText;
    bool heldElsewhere = false;  // another program holds the port: the run counts as not opened
    // The port went away while the run had it open (the cable was pulled out under it).
    bool portGone = false;
    // The run went wrong and its port is no longer listed: the cable is gone, and its
    // supply feeds nothing.
    bool cableGone = false;
};

RunMeaning meaningOf(const RunFacts& facts);

// The supply command the operation sends, as its read-back is judged; none for Status and
// Activate, whose verdicts judge what they read.
struct SupplyAsked {
    SupplyCommandKind kind = SupplyCommandKind::Setting;
    int item = 0;                // the setting (Setting only; stopItem for a switch-off)
    std::optional<int> setting;  // none: the cable decides (reset, store default)
};
std::optional<SupplyAsked> supplyAskedBy(Operation operation, int supplyItem);

}  // namespace core
