// The questions a user may ask of the program instead of opening its window (--help,
// --version): answered in a box, as a program without a console can answer.
#pragma once

#include <optional>

namespace winapp {

// The exit code when the command line asked such a question and the box has been closed;
// nothing when the window is to open. The first question wins.
std::optional<int> answerProgramQuestions();

}  // namespace winapp
