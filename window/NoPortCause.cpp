#include "NoPortCause.h"

#include "Findings.h"

namespace window {

std::string noPortCauseNow()
{
    return diagnosis::noPortCauseLine(diagnosis::lookAtMachine(diagnosis::Look::AdaptersWithoutPort));
}

}  // namespace window
