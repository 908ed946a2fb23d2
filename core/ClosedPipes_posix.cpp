#include "ClosedPipes.h"

#include <csignal>

namespace core {

// With SIGPIPE ignored, such a write fails with EPIPE.
void keepRunningOnClosedPipes()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace core
