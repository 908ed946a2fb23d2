// Program entry of the Windows window: the answer to --help or --version, else the common
// controls with visual styles, the window and its message loop.
#include "Dpi.h"
#include "ProgramQuestions.h"
#include "StandardDescriptors.h"
#include "WindowShell.h"

#include <commctrl.h>
#include <windows.h>

#include <optional>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    core::openClosedStandardDescriptors();
    winapp::requestPerMonitorAwareness();
    if (const std::optional<int> answered = winapp::answerProgramQuestions())
        return *answered;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    winapp::WindowShell shell(instance);
    return shell.run(showCommand);
}
