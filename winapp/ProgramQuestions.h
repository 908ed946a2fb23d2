// The questions a user may ask of the program instead of opening its window (/?, --help,
// --version) and the mistakes on its command line: answered in a box, as a program without
// a console can answer.
#pragma once

#include <optional>

namespace winapp {

// The exit code when the command line asked such a question (0) or held a mistake (2) and
// the box has been closed; nothing when the window is to open. The first word decides.
std::optional<int> answerProgramQuestions();

}  // namespace winapp
