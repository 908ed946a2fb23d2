#include "Dpi.h"

namespace winapp {
namespace {
template <class Function>
Function user32Function(const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

UINT systemDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? UINT(dpi) : 96;
}
}  // namespace

UINT dpiForWindow(HWND window)
{
    using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = user32Function<GetDpiForWindowCall>("GetDpiForWindow");
    if (getDpiForWindow && window) {
        const UINT dpi = getDpiForWindow(window);
        if (dpi > 0)
            return dpi;
    }
    return systemDpi();
}

int scaled(int designPixels, UINT dpi)
{
    return MulDiv(designPixels, int(dpi), 96);
}

SIZE outerSizeFor(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, UINT dpi)
{
    using AdjustForDpiCall = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = user32Function<AdjustForDpiCall>("AdjustWindowRectExForDpi");
    RECT rect = {0, 0, clientWidth, clientHeight};
    if (!adjustForDpi || !adjustForDpi(&rect, style, FALSE, exStyle, dpi))
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

namespace {
// The system's message font at `dpi`; false when the system does not say.
bool messageFontAt(UINT dpi, LOGFONTW& font)
{
    using ParametersForDpiCall = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
    static const auto parametersForDpi = user32Function<ParametersForDpiCall>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (parametersForDpi && parametersForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
        font = metrics.lfMessageFont;
        return true;
    }
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        // The system's metrics are at the system's DPI: bring the height to this monitor's.
        metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, int(dpi), int(systemDpi()));
        font = metrics.lfMessageFont;
        return true;
    }
    return false;
}
}  // namespace

HFONT createMessageFont(UINT dpi)
{
    LOGFONTW font{};
    if (messageFontAt(dpi, font))
        return CreateFontIndirectW(&font);
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

HFONT createMessageFontOfAtLeast(int points, UINT dpi)
{
    LOGFONTW font{};
    if (!messageFontAt(dpi, font))
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    // A negative height is the em; a positive one the cell, somewhat more than the em.
    const int em = -MulDiv(points, int(dpi), 72);
    if (font.lfHeight > em)
        font.lfHeight = em;
    return CreateFontIndirectW(&font);
}

void requestPerMonitorAwareness()
{
    using SetContextCall = BOOL(WINAPI*)(HANDLE);
    static const auto setContext = user32Function<SetContextCall>("SetProcessDpiAwarenessContext");
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2; fails harmlessly when the manifest set it.
    if (setContext && setContext(reinterpret_cast<HANDLE>(LONG_PTR(-4))))
        return;
    using SetAwareCall = BOOL(WINAPI*)();
    if (const auto setAware = user32Function<SetAwareCall>("SetProcessDPIAware"))
        setAware();
}

}  // namespace winapp
