// The native Windows window: standard controls at the design's places, scaled to the
// monitor's DPI in the system's message font. It draws what it is told (the control calls
// of window::ControlSurface) and hands every user action to WindowEvents; it decides
// nothing about the cable.
#pragma once

#include "ControlSurface.h"
#include "DesignLayout.h"
#include "WindowEvents.h"

#include <windows.h>

#include <string>
#include <vector>

namespace winapp {

class MainFrame final : public window::ControlSurface {
public:
    MainFrame(HINSTANCE instance, WindowEvents& events);
    ~MainFrame();
    MainFrame(const MainFrame&) = delete;
    MainFrame& operator=(const MainFrame&) = delete;

    // Creates the window and its controls and shows it. False when Windows refused.
    bool create(int showCommand);
    HWND handle() const { return m_window; }
    // The expert keys, tab and arrow navigation and the accelerators: true when the
    // message was taken here and must not be dispatched.
    bool takeKeyboardMessage(MSG& message);

    int selectedPort() const;  // -1: none
    int supplyChoice() const;  // -1: none
    void clickFocusedButton();  // the push button that has the focus, as a click on it
    void close();    // as the title bar's close button: the close check decides
    void destroy();  // the window goes at once; the program ends

    void messageBox(const std::string& text);
    void errorBox(const std::string& text);
    bool retryBox(const std::string& text);  // a warning with Retry and Cancel: true for Retry
    void beep();

    // window::ControlSurface. Texts are one byte per character, as the core gives them.
    std::string text(Control control) const override;
    void setText(Control control, const std::string& text) override;
    std::string panelText(StatusPanel panel) const override;
    void setPanelText(StatusPanel panel, const std::string& text) override;
    std::vector<std::string> lines(Control list) const override;
    void setLines(Control list, const std::vector<std::string>& lines) override;
    int selectedItem(Control control) const override;
    void setSelectedItem(Control control, int item) override;
    void setEnabled(Control control, bool enabled) override;
    void setVisible(Control control, bool visible) override;
    void giveFocus(Control control, int item, window::FocusWay way) override;
    bool hasFocus(Control control) const override;
    void widenTo(int outerWidth) override;
    void setBusyCursor(bool busy) override;
    void setRefreshTimer(bool running, int intervalMs) override;

    static const wchar_t* const applicationTitle;

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    HWND createControl(const wchar_t* className, const wchar_t* text, DWORD style, ControlId id);
    void addToolTip(HWND control, const wchar_t* text);
    void addToolTip(HWND owner, UINT_PTR toolId, UINT flags, const wchar_t* text);
    HWND focusedControl() const;  // the control of this window that has the focus, or null
    bool pushButtonFocused() const;
    bool isSupplyOption(HWND control) const;
    void stepAlongSupplyOptions(HWND from, bool backward);
    void moveFocus(HWND control);
    void restoreFocus();
    void applyDpi(UINT dpi);
    void layoutControls();
    void placeControl(ControlId id, const design::Rect& rect, bool widenToText);
    void placeGuidanceAndPortList();
    void layoutStatusPanels();
    SIZE designOuterSize() const;
    void onCommand(int id, int notification);
    void onNotify(const NMHDR& header);
    void selectPort(int index);
    void setSupplyChoice(int item);
    // The group box and its options: what a group enables, shows and holds the focus in.
    std::vector<HWND> windowsOf(Control control) const;

    HINSTANCE m_instance;
    WindowEvents& m_events;
    HWND m_window = nullptr;
    HWND m_toolTips = nullptr;
    HWND m_lastFocus = nullptr;  // the control that had the focus when the window was left
    HFONT m_font = nullptr;
    HFONT m_panelSizingFont = nullptr;  // what the status panels make room for
    HACCEL m_accelerators = nullptr;
    UINT m_dpi = design::dpi;
    int m_panelsClientWidth = 0;  // the client width the status panels' texts have needed so far
    int m_leastOuterWidth = 0;    // design pixels, frame included (the expert controls' width)
    bool m_busy = false;
    bool m_refreshTimerRunning = false;
    int m_refreshIntervalMs = 0;
    bool m_shown = false;
};

}  // namespace winapp
