// Enter and Escape as a dialog takes them, one rule for both windows: Enter presses the push
// button that has the focus, and anywhere else the default button, Activate, while Activate
// is enabled; Escape closes the window as Exit does, through the same close check.
#pragma once

#include "StateRules.h"

namespace window {

enum class DialogKey { Enter, Escape };
enum class DialogKeyAction { Nothing, PressFocusedButton, Activate, Close };

// `pushButtonFocused`: a push button of the window (Activate, Exit, ...) has the focus.
DialogKeyAction dialogKeyAction(DialogKey key, bool pushButtonFocused, const ShownWindow& shown);

}  // namespace window
