// Program entry of the Windows window: the common controls with visual styles, the window
// and its message loop.
#include "Dpi.h"
#include "WindowShell.h"

#include <commctrl.h>
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    winapp::requestPerMonitorAwareness();
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    winapp::WindowShell shell(instance);
    return shell.run(showCommand);
}
