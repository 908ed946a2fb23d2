// What one cable operation found. The operations fill it in as they go, so when a step
// raises, the caller still sees how far the run got.
#pragma once

#include "SupplyReading.h"
#include "Verdict.h"

#include <optional>
#include <string>

namespace core {

struct CableRun {
    std::string port;          // the port the run opened (or tried to)
    bool opened = false;       // the port opened with its settings
    // The run reached its result: every status read it made came back (after the cable
    // answered as a TARVO K7, where the run asked who answers). Only status reads set it.
    bool detected = false;
    bool identified = false;   // a TARVO K7 answered with its identity and a firmware version
    std::string identity;      // "USBRV60" once the cable answered
    // "V1.02"; none for a prototype cable, whose firmware gives no version
    std::optional<std::string> version;
    // The last status read, when it was complete; absent when there was none or it failed.
    std::optional<SupplyReading> supply;
    std::optional<bool> dsr;   // the DSR line as the run ended; absent when it was not read
                               // (the port did not open, or a step raised)
    Verdict verdict = Verdict::NotDetected;  // the last verdict the run gave
    // The reply that was wrong, as the user reads it: "the version reply was garbled", "2
    // bytes came after the state reply" (a reply that the next one was then read out of
    // step with). Empty when no reply was found wrong, or only the identity reply was.
    std::string wrongReply;
    bool notOffered = false;   // the cable does not offer the command (no command was sent)
    // A supply command went out to the cable in full (Activate: "m9" and what follows it).
    bool supplyCommandSent = false;
    // The supply may be on, and the run cannot tell: no status read came back after the
    // last supply command it sent, or Activate's switch-off after "m9" did not read back
    // off. Whoever reports the run must say that the supply may be on.
    bool supplyUnconfirmed = false;
    // Activate did not end with a powered relay after "m9" (a step failed, a status read
    // failed, or the reset brought a stored default back on) and sent "m0" once more:
    // true when the status read after it showed the supply off, false when it did not
    // (supplyUnconfirmed is set then). Absent when no such switch-off was needed.
    std::optional<bool> switchedOffAgain;

    // What the user is told at the end: a run that lost the cable did not detect it.
    Verdict finalVerdict() const { return detected ? verdict : Verdict::NotDetected; }
};

}  // namespace core
