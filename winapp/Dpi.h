// The monitor's scale for a window, and the calls that take it, on every Windows from 7
// on: the per-monitor calls of Windows 10 are looked up at run time, and older systems
// get the system-wide DPI.
#pragma once

#include <windows.h>

namespace winapp {

UINT dpiForWindow(HWND window);
int scaled(int designPixels, UINT dpi);
// The outer size of a window whose client area is `clientWidth` x `clientHeight` pixels.
SIZE outerSizeFor(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, UINT dpi);
// The system's message font at `dpi` (the font of message boxes: Segoe UI 9 pt on
// Windows 10). The caller deletes it.
HFONT createMessageFont(UINT dpi);
// The message font's face at no less than `points` (its em) at `dpi`. The caller deletes it.
HFONT createMessageFontOfAtLeast(int points, UINT dpi);
// Older systems read the DPI awareness from the manifest only; this asks for it in code
// as well where the manifest was not read (a renamed program with a stale cache).
void requestPerMonitorAwareness();

}  // namespace winapp
