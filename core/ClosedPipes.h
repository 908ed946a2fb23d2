// A write to a pipe whose reader has gone (a trace read through a FIFO by a viewer that was
// closed, a script's "| head") fails like any other write, for the program to report,
// instead of ending the program halfway through an operation. One file per platform.
#pragma once

namespace core {

void keepRunningOnClosedPipes();

}  // namespace core
