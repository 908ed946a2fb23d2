#include "ConsoleProgress.h"

#include "Text.h"

namespace ctl {

void ConsoleProgress::guidance(const std::string& text)
{
    flushHeldVerdict();
    m_out << plainLines(text) << std::endl;
}

void ConsoleProgress::concluded(core::Verdict verdict)
{
    flushHeldVerdict();
    m_held = verdict;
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
        m_out << plainLines(core::verdictText(*m_held)) << std::endl;
    m_held.reset();
}

}  // namespace ctl
