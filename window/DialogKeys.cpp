#include "DialogKeys.h"

namespace window {

DialogKeyAction dialogKeyAction(DialogKey key, bool pushButtonFocused, const ShownWindow& shown)
{
    if (key == DialogKey::Escape)
        return DialogKeyAction::Close;
    if (pushButtonFocused)
        return DialogKeyAction::PressFocusedButton;
    return shown.activateEnabled ? DialogKeyAction::Activate : DialogKeyAction::Nothing;
}

}  // namespace window
