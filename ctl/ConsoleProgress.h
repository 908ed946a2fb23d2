// Progress of a cable operation on standard error, in the command line's own words: what
// the operation is doing ("identifying the cable..."), not the window's guidance. A verdict
// is held back until the run moves past it: the last one is the result, which goes to
// standard output instead, and one the run moved past was a step ("no power on pin 9 yet;
// switching on at 10.4 V").
#pragma once

#include "Progress.h"

#include <optional>
#include <ostream>
#include <string>

namespace ctl {

class ConsoleProgress : public core::Progress {
public:
    explicit ConsoleProgress(std::ostream& out) : m_out(out) {}

    void step(core::Step step) override;
    void concluded(core::Verdict verdict) override;
    void switchingSupplyOn() override;
    void switchingOffAgain() override;
    // Also when a port found held after it opened fails the run: the verdict held back is
    // not given then, not even as a step.
    void openFailed(const std::string& /*message*/, bool /*permissionDenied*/) override { m_held.reset(); }

    // The run is over and `result` is what the user reads: a verdict held back that
    // differs from it was a step after all.
    void finish(const std::string& result);

private:
    void flushHeldVerdict();
    void say(const std::string& line);

    std::ostream& m_out;
    std::optional<core::Verdict> m_held;
};

}  // namespace ctl
