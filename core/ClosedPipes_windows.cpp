#include "ClosedPipes.h"

namespace core {

// Windows has no SIGPIPE: a write to a pipe without a reader fails, and that is all.
void keepRunningOnClosedPipes() {}

}  // namespace core
