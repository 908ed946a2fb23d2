// What the command line says when a command fails: one message for each cause, saying what
// happened (in the words the windows use too, core/RunFailure.h) and what to do. (The
// window keeps its own text for a cable it did not detect, the cause on a line below it;
// the command line gives this message instead, and JSON carries it as the error.)
#pragma once

#include "RunFailure.h"
#include "RunMeaning.h"

#include <string>

namespace ctl {

// For a run that did not detect the cable, or a port that did not open: why
// (core::RunMeaning's failure), and what raised out of the run.
std::string failureMessage(const core::RunFailure& failure, core::RunRaised raised);

// For a run that failed on a port that has gone away since it was chosen.
std::string unpluggedMessage(const std::string& port);

}  // namespace ctl
