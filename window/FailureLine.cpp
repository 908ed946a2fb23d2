#include "FailureLine.h"

namespace window {

std::string failureLine(const core::RunFailure& failure)
{
    std::string line = core::failureWords(failure);
    if (!line.empty() && line.back() != '.')
        line += '.';
    return line;
}

std::string causeLineOf(const core::RunMeaning& meaning)
{
    return meaning.failure ? failureLine(*meaning.failure) : std::string();
}

}  // namespace window
