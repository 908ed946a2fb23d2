#include "ConsoleProgress.h"

#include "GuidanceTexts.h"
#include "SupplyTable.h"
#include "TerminationSignals.h"
#include "Text.h"

namespace ctl {

namespace {

// A step, as the command line says it.
std::string stepOf(core::Step step)
{
    switch (step) {
    case core::Step::IdentifyingCable:
        return "identifying the cable...";
    case core::Step::ReadingStatus:
        return "reading its supply...";
    }
    return {};
}

// A verdict the run moved past, as the step it was; empty for one that says nothing more.
std::string stepOf(core::Verdict passed)
{
    if (passed == core::Verdict::PowerNotConfirmed)
        return {};  // the switching on, said as it began
    return plainLines(core::verdictText(passed));
}

}  // namespace

void ConsoleProgress::step(core::Step step)
{
    flushHeldVerdict();
    say(stepOf(step));
}

void ConsoleProgress::concluded(core::Verdict verdict)
{
    flushHeldVerdict();
    m_held = verdict;
}

// Said as the supply goes on, not once the run has moved on: the verdict held back (no
// power) was a step. After an interruption the switch-on does not go out: the run stops
// before it, and the verdict held back is what it found.
void ConsoleProgress::switchingSupplyOn()
{
    if (core::terminationExitStatus())
        return;
    m_held.reset();
    say(std::string("no power on pin 9 yet; switching on at ").append(core::activateVoltsText()));
}

// A step of its own; the verdict held back stays the result.
void ConsoleProgress::switchingOffAgain()
{
    say("switching the supply on pin 9 off again");
}

void ConsoleProgress::finish(const std::string& result)
{
    if (m_held && core::verdictText(*m_held) != result)
        flushHeldVerdict();
    m_held.reset();
}

void ConsoleProgress::flushHeldVerdict()
{
    if (m_held)
        say(stepOf(*m_held));
    m_held.reset();
}

// One write per line: standard error is unbuffered, and a line written in pieces can be
// cut by another program's output on the same terminal or file.
void ConsoleProgress::say(const std::string& line)
{
    if (!line.empty())
        m_out << (line + '\n') << std::flush;
}

}  // namespace ctl
