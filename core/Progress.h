// What an operation tells its caller while it runs: the guidance texts for the user and
// what it has found so far, at the moment it finds it. Every call has a default that
// ignores it, so a caller hooks only what it shows. Texts are one-byte characters.
#pragma once

#include "GuidanceTexts.h"
#include "SupplyReading.h"
#include "Verdict.h"

#include <optional>
#include <string>

namespace core {

class Progress {
public:
    virtual ~Progress() = default;
    // What the user should read now (the window's guidance text).
    virtual void guidance(const std::string& /*text*/) {}
    // The run goes on to its next step. Shown as guidance unless the caller words steps
    // its own way.
    virtual void step(Step step) { guidance(stepText(step)); }
    // The run reached a verdict; a later one may still replace it. Shown as guidance
    // unless the caller tells verdicts apart.
    virtual void concluded(Verdict verdict) { guidance(verdictText(verdict)); }
    // The port did not open; `message` says why, in the user's words. `permissionDenied`:
    // this user may not use the port, so another port would not help either.
    virtual void openFailed(const std::string& /*message*/, bool /*permissionDenied*/) {}
    // A command could not be sent; the failure is raised right after this.
    virtual void sendFailed() {}
    // The cable answered as a TARVO K7 with this identity and firmware version (none for
    // a prototype cable).
    virtual void identified(const std::string& /*identity*/, const std::optional<std::string>& /*version*/) {}
    // A status read got as far as the measured value, whether its reply was complete or not.
    virtual void supplyMeasured(SupplyState /*state*/, double /*measured*/) {}
    // Activate's first good status read, before it decides what to do.
    virtual void supplyFound(const SupplyReading& /*reading*/) {}
    // Activate found nothing powering the relay and is about to switch the supply on.
    virtual void switchingSupplyOn() {}
    // The DSR line as the run ends, read while the port is still open (off when it is not).
    virtual void linkFound(bool /*dsrOn*/) {}
    // Switching on found no powered relay: the supply was switched off and reset.
    virtual void beep() {}
    // Once switched on, the supply was not left for a powered relay (a step failed, a status
    // read failed, the reset brought a stored default back on): it is switched off again.
    virtual void switchingOffAgain() {}
};

}  // namespace core
