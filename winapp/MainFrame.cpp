#include "MainFrame.h"

#include "Dpi.h"
#include "ProgramIdentity.h"
#include "TextConversion.h"
#include "GuidanceTexts.h"
#include "SupplyTable.h"

#include <commctrl.h>
#include <dbt.h>

#include <algorithm>

namespace winapp {
namespace {
constexpr wchar_t frameClassName[] = L"TarvoK7PowerWindow";
// No WS_CLIPCHILDREN: the group box is a sibling drawn under its options, and the area the
// options leave free is the window's to paint.
constexpr DWORD frameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD frameExStyle = 0;
constexpr UINT_PTR refreshTimerId = 1;
constexpr UINT refreshIntervalMs = 1000;
// Room a push button keeps between its caption and its edges, both sides together.
constexpr int buttonCaptionAir = 10;
// A status panel's text starts this far in from its left edge, and keeps this much clear of
// its right divider.
constexpr int panelTextInset = 3;
constexpr int panelTextAir = 3;
// The panels make room for their texts in the window's font and at least in Windows' own
// message font size, 9 pt: where the system's message font is smaller (Wine's stand-in, 8
// pt), the texts still fit when a wider face at 9 pt draws them.
constexpr int panelSizingPoints = 9;

std::wstring windowText(HWND window)
{
    std::wstring text(size_t(GetWindowTextLengthW(window)), L'\0');
    if (!text.empty())
        text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()) + 1)));
    return text;
}

std::wstring withoutAccelerator(std::wstring caption)
{
    caption.erase(std::remove(caption.begin(), caption.end(), L'&'), caption.end());
    return caption;
}

// The guidance text is read-only: Tab, Enter and Escape go on to the window's keyboard
// handling as in a dialog, while the arrows still move through the text.
LRESULT CALLBACK passDialogKeysOn(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR)
{
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(control, passDialogKeysOn, id);
    const LRESULT result = DefSubclassProc(control, message, wParam, lParam);
    if (message == WM_GETDLGCODE)
        return result & ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
    return result;
}

int textWidth(HWND control, HFONT font, const std::wstring& text)
{
    HDC dc = GetDC(control);
    const HGDIOBJ previous = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return size.cx;
}
}  // namespace

const wchar_t* const MainFrame::applicationTitle = L"" TARVO_APPLICATION_TITLE;

MainFrame::MainFrame(HINSTANCE instance, WindowEvents& events) : m_instance(instance), m_events(events) {}

MainFrame::~MainFrame()
{
    if (m_window)
        DestroyWindow(m_window);
    if (m_accelerators)
        DestroyAcceleratorTable(m_accelerators);
    if (m_font)
        DeleteObject(m_font);
    if (m_panelSizingFont)
        DeleteObject(m_panelSizingFont);
}

bool MainFrame::create(int showCommand)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = m_instance;
    windowClass.hIcon = LoadIconW(m_instance, MAKEINTRESOURCEW(1));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(m_instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = frameClassName;
    RegisterClassExW(&windowClass);

    m_window = CreateWindowExW(frameExStyle, frameClassName, widen(design::title).c_str(), frameStyle, CW_USEDEFAULT,
                               CW_USEDEFAULT, design::clientWidth, design::clientHeight, nullptr, nullptr, m_instance, this);
    if (!m_window)
        return false;

    ACCEL expertKeys{FVIRTKEY | FCONTROL | FSHIFT, 'V', expertKeysId};
    m_accelerators = CreateAcceleratorTableW(&expertKeys, 1);

    createControls();
    applyDpi(dpiForWindow(m_window));
    const SIZE outer = designOuterSize();
    SetWindowPos(m_window, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    ShowWindow(m_window, showCommand);
    UpdateWindow(m_window);
    if (!focusedControl())
        restoreFocus();
    m_shown = true;
    m_events.shown();
    return true;
}

// Creation order is the design's, which is the tab order; the label comes right before the
// port list, so that a screen reader names the list by it.
void MainFrame::createControls()
{
    m_toolTips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_window, nullptr,
                                 m_instance, nullptr);

    for (const design::ControlDesign& designed : design::controls) {
        const ControlId id = idOf(designed.control);
        const std::wstring text = designed.text ? widen(designed.text) : std::wstring();
        const std::wstring toolTip = designed.toolTip ? widen(designed.toolTip) : std::wstring();
        // Each control is a group of its own, so that the arrow keys walk only the supply
        // options (and the port list's lines) and never land on a label.
        const DWORD common = WS_CHILD | WS_GROUP | (designed.expert ? 0 : WS_VISIBLE);
        const DWORD tabStop = designed.tabStop ? WS_TABSTOP : 0;
        HWND control = nullptr;
        switch (designed.control) {
        case design::Control::supplyGroup:
            // Tab stops at the options, not at the frame around them.
            control = createControl(WC_BUTTONW, text.c_str(), common | BS_GROUPBOX, id);
            for (int i = 0; i < supplyOptionCount; ++i) {
                const DWORD firstOfGroup = i == 0 ? WS_GROUP | tabStop : 0;
                HWND option = createControl(WC_BUTTONW, widen(core::supplyChoiceLabels.at(size_t(i))).c_str(),
                                            WS_CHILD | BS_AUTORADIOBUTTON | firstOfGroup, ControlId(firstSupplyOptionId + i));
                addToolTip(option, toolTip.c_str());
            }
            break;
        case design::Control::portListLabel:
            control = createControl(WC_STATICW, text.c_str(), common | tabStop | SS_LEFT | SS_NOPREFIX, id);
            break;
        case design::Control::portList:
            control = createControl(WC_LISTBOXW, nullptr,
                                    common | tabStop | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, id);
            break;
        case design::Control::guidance:
            control = createControl(WC_EDITW, nullptr,
                                    common | tabStop | ES_MULTILINE | ES_READONLY | ES_CENTER | ES_AUTOVSCROLL, id);
            SetWindowSubclass(control, passDialogKeysOn, 0, 0);
            break;
        case design::Control::statusBar:
            control = createControl(STATUSCLASSNAMEW, nullptr, common | tabStop | CCS_BOTTOM, id);
            // One tool per panel; their places follow the panels' (layoutStatusPanels).
            for (int i = 0; i < statusPanelCount; ++i)
                addToolTip(control, UINT_PTR(i), 0, widen(design::statusPanelMeanings.at(size_t(i))).c_str());
            break;
        default:
            control = createControl(WC_BUTTONW, text.c_str(), common | tabStop | BS_PUSHBUTTON, id);
            break;
        }
        if (designed.toolTip)
            addToolTip(control, toolTip.c_str());
    }
}

HWND MainFrame::createControl(const wchar_t* className, const wchar_t* text, DWORD style, ControlId id)
{
    return CreateWindowExW(0, className, text, style, 0, 0, 0, 0, m_window,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), m_instance, nullptr);
}

void MainFrame::addToolTip(HWND control, const wchar_t* text)
{
    addToolTip(m_window, reinterpret_cast<UINT_PTR>(control), TTF_IDISHWND, text);
}

// The tool tip control watches the mouse over `owner` itself (TTF_SUBCLASS).
void MainFrame::addToolTip(HWND owner, UINT_PTR toolId, UINT flags, const wchar_t* text)
{
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = flags | TTF_SUBCLASS;
    tool.hwnd = owner;
    tool.uId = toolId;
    tool.lpszText = const_cast<wchar_t*>(text);
    SendMessageW(m_toolTips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// A new monitor scale: a font for it, every control at its scaled place.
void MainFrame::applyDpi(UINT dpi)
{
    m_dpi = dpi;
    m_panelsClientWidth = 0;
    HFONT previous = m_font;
    m_font = createMessageFont(dpi);
    if (m_panelSizingFont)
        DeleteObject(m_panelSizingFont);
    m_panelSizingFont = createMessageFontOfAtLeast(panelSizingPoints, dpi);
    for (HWND child = GetWindow(m_window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    SendMessageW(m_toolTips, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    if (previous)
        DeleteObject(previous);
    layoutControls();
    InvalidateRect(m_window, nullptr, TRUE);
}

void MainFrame::layoutControls()
{
    for (const design::ControlDesign& designed : design::controls) {
        switch (designed.control) {
        case design::Control::supplyGroup:
            placeControl(supplyGroupId, designed.rect, false);
            for (int i = 0; i < supplyOptionCount; ++i) {
                const design::Rect option = design::supplyOptionRect(i);
                placeControl(ControlId(firstSupplyOptionId + i),
                             {designed.rect.x + option.x, designed.rect.y + option.y, option.width, option.height}, false);
            }
            break;
        case design::Control::portList: placeGuidanceAndPortList(); break;
        case design::Control::guidance: break;  // with the port list
        case design::Control::statusBar: layoutStatusPanels(); break;
        default: placeControl(idOf(designed.control), designed.rect, true); break;
        }
    }
}

// The guidance takes its widest room and at least its lines of the message font; where
// those need more height (a font with taller lines), the port list above gives it up.
void MainFrame::placeGuidanceAndPortList()
{
    HWND box = GetDlgItem(m_window, guidanceId);
    HDC dc = GetDC(box);
    const HGDIOBJ previous = SelectObject(dc, m_font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(box, dc);
    const design::Rect room = design::guidanceWidestRoom();
    const int bottom = scaled(room.bottom(), m_dpi);
    const int top = std::min(scaled(room.y, m_dpi), bottom - design::guidanceLines * int(metrics.tmHeight));
    MoveWindow(box, scaled(room.x, m_dpi), top, scaled(room.width, m_dpi), bottom - top, FALSE);
    const design::Rect list = design::of(design::Control::portList).rect;
    const int listTop = scaled(list.y, m_dpi);
    const int listBottom = std::min(scaled(list.bottom(), m_dpi), top - scaled(design::guidanceGapAboveActivate, m_dpi));
    MoveWindow(GetDlgItem(m_window, portListId), scaled(list.x, m_dpi), listTop, scaled(list.width, m_dpi),
               listBottom - listTop, FALSE);
}

// A caption that the message font runs wider than the design's font grows its control
// to the right rather than being clipped.
void MainFrame::placeControl(ControlId id, const design::Rect& rect, bool widenToText)
{
    HWND control = GetDlgItem(m_window, id);
    int width = scaled(rect.width, m_dpi);
    if (widenToText) {
        const int air = id == portListLabelId ? 0 : scaled(buttonCaptionAir, m_dpi);
        width = std::max(width, textWidth(control, m_font, withoutAccelerator(windowText(control))) + air);
    }
    MoveWindow(control, scaled(rect.x, m_dpi), scaled(rect.y, m_dpi), width, scaled(rect.height, m_dpi), FALSE);
}

// The status bar keeps the design's height and the panels their widths, unless the message
// font (or its face at 9 pt) runs a panel's text wider (" Power  ON"): then that panel grows
// rather than cut it, with its text clear of the divider. The last panel runs to the
// window's edge; where the texts need more than the window's width, the window widens (and
// keeps that width).
void MainFrame::layoutStatusPanels()
{
    HWND bar = GetDlgItem(m_window, statusBarId);
    SendMessageW(bar, SB_SETMINHEIGHT, WPARAM(scaled(design::statusBarHeight, m_dpi) - 2 * GetSystemMetrics(SM_CYBORDER)), 0);
    SendMessageW(bar, WM_SIZE, 0, 0);
    int borders[3] = {};
    SendMessageW(bar, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    int rightEdges[statusPanelCount];
    int edge = 0;
    for (int i = 0; i < statusPanelCount; ++i) {
        const std::wstring text = widen(panelText(StatusPanel(i)));
        const int needed = std::max(textWidth(bar, m_font, text), textWidth(bar, m_panelSizingFont, text)) + borders[2] +
                           scaled(panelTextInset + panelTextAir, m_dpi);
        edge += std::max(scaled(design::statusPanelWidths.at(size_t(i)), m_dpi), needed);
        rightEdges[i] = i + 1 == statusPanelCount ? -1 : edge;
    }
    SendMessageW(bar, SB_SETPARTS, statusPanelCount, reinterpret_cast<LPARAM>(rightEdges));
    for (int i = 0; i < statusPanelCount; ++i) {
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = bar;
        tool.uId = UINT_PTR(i);
        SendMessageW(bar, SB_GETRECT, WPARAM(i), reinterpret_cast<LPARAM>(&tool.rect));
        SendMessageW(m_toolTips, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    if (edge > m_panelsClientWidth) {
        m_panelsClientWidth = edge;
        RECT client{};
        GetClientRect(m_window, &client);
        if (m_shown && edge > client.right) {
            const SIZE outer = designOuterSize();
            SetWindowPos(m_window, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
}

SIZE MainFrame::designOuterSize() const
{
    const int clientWidth = std::max(scaled(design::clientWidth, m_dpi), m_panelsClientWidth);
    SIZE outer = outerSizeFor(clientWidth, scaled(design::clientHeight, m_dpi), frameStyle, frameExStyle, m_dpi);
    if (m_expertShown)
        outer.cx = std::max<LONG>(outer.cx, scaled(design::expertOuterWidth, m_dpi));
    return outer;
}

bool MainFrame::takeKeyboardMessage(MSG& message)
{
    if (!m_window)
        return false;
    if (m_accelerators && TranslateAcceleratorW(m_window, m_accelerators, &message))
        return true;
    const WPARAM key = message.wParam;
    if (message.message == WM_KEYDOWN && (key == VK_UP || key == VK_LEFT || key == VK_DOWN || key == VK_RIGHT)) {
        // A key queued while no control had the focus comes to the window itself; the
        // dialog's handling would then step from whatever has the focus now.
        HWND option = message.hwnd == m_window ? focusedControl() : message.hwnd;
        if (isSupplyOption(option)) {
            stepAlongSupplyOptions(option, key == VK_UP || key == VK_LEFT);
            return true;
        }
    }
    return IsDialogMessageW(m_window, &message);
}

// The arrows in the supply options, in place of the dialog's handling, which wraps round
// from one end to the other (Up on Stop would switch 10.4 V on) and, under Wine, clicks
// the next option even when none is checked. Here an end stays an end; with an option
// checked each step checks the next one and sets its supply, with none checked the focus
// only moves (Space sets it).
void MainFrame::stepAlongSupplyOptions(HWND from, bool backward)
{
    const int next = GetDlgCtrlID(from) - firstSupplyOptionId + (backward ? -1 : 1);
    if (next < 0 || next >= supplyOptionCount)
        return;
    HWND option = GetDlgItem(m_window, firstSupplyOptionId + next);
    if (!IsWindowVisible(option) || !IsWindowEnabled(option))
        return;
    const bool choosing = supplyChoice() >= 0;
    moveFocus(option);
    if (choosing)
        SendMessageW(option, BM_CLICK, 0, 0);
}

bool MainFrame::isSupplyOption(HWND control) const
{
    const int id = GetDlgCtrlID(control);
    return IsChild(m_window, control) && id >= firstSupplyOptionId && id < firstSupplyOptionId + supplyOptionCount;
}

LRESULT CALLBACK MainFrame::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* frame = static_cast<MainFrame*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        frame->m_window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frame));
    }
    auto* frame = reinterpret_cast<MainFrame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!frame)
        return DefWindowProcW(window, message, wParam, lParam);
    return frame->handle(message, wParam, lParam);
}

LRESULT MainFrame::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        onCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_NOTIFY:
        onNotify(*reinterpret_cast<const NMHDR*>(lParam));
        return 0;
    case WM_TIMER:
        if (wParam == refreshTimerId)
            m_events.portsMayHaveChanged();
        return 0;
    case WM_DEVICECHANGE:
        // A port came or went: the list follows at once rather than at the next tick.
        if (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE || wParam == DBT_DEVNODES_CHANGED)
            m_events.portsMayHaveChanged();
        return TRUE;
    case WM_SIZE:
        // The status bar keeps to the bottom edge as the window widens or scales.
        SendDlgItemMessageW(m_window, statusBarId, WM_SIZE, 0, 0);
        break;
    case WM_SETCURSOR:
        if (m_busy) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    case WM_DPICHANGED: {
        applyDpi(HIWORD(wParam));
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        const SIZE outer = designOuterSize();
        SetWindowPos(m_window, nullptr, suggested.left, suggested.top, outer.cx, outer.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_NEXTDLGCTL:
        // The dialog's way of moving the focus, which the keyboard handling (Tab) and this
        // window's own code send: a control, or the next or previous in the Tab order.
        moveFocus(LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                 : GetNextDlgTabItem(m_window, focusedControl(), wParam != 0));
        return 0;
    case WM_ACTIVATE:
        // As a dialog does: the control that had the focus gets it back with the window.
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (HWND focused = focusedControl())
                m_lastFocus = focused;
        } else if (!HIWORD(wParam)) {
            restoreFocus();
        }
        return 0;
    case WM_SETFOCUS:
        restoreFocus();
        return 0;
    case WM_CLOSE:
        m_events.closeAsked();
        return 0;
    case WM_QUERYENDSESSION:
        // The close check runs now, while Windows waits for the answer: the supply goes
        // off before the session ends. The session may end all the same.
        m_events.sessionEndAsked();
        return TRUE;
    case WM_ENDSESSION:
        m_events.sessionEnded(wParam != FALSE);
        return 0;
    case WM_DESTROY:
        KillTimer(m_window, refreshTimerId);
        m_refreshTimerRunning = false;
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        m_window = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}

void MainFrame::onCommand(int id, int notification)
{
    if (id == expertKeysId) {
        m_events.expertControlsAsked(true);
        return;
    }
    if (id == IDOK || id == IDCANCEL) {
        // Enter and Escape, which the dialog's keyboard handling reports so when no control
        // takes them (no push button here is a dialog's default, so none takes Enter).
        m_events.dialogKeyPressed(id == IDOK ? window::DialogKey::Enter : window::DialogKey::Escape, pushButtonFocused());
        return;
    }
    if (id == portListId) {
        if (notification == LBN_SELCHANGE)
            m_events.portChosen();
        return;
    }
    if (notification != BN_CLICKED)
        return;
    if (id >= firstSupplyOptionId && id < firstSupplyOptionId + supplyOptionCount) {
        // A click checks the option before it tells; an unchecked option that reports a
        // click is one that only got the focus (Windows' radio buttons do so), not a choice.
        if (IsDlgButtonChecked(m_window, id) == BST_CHECKED)
            m_events.supplyChoiceClicked(id - firstSupplyOptionId);
        return;
    }
    switch (id) {
    case activateId: m_events.activateClicked(); break;
    case resetId: m_events.resetClicked(); break;
    case storeDefaultId: m_events.storeDefaultClicked(); break;
    case powerOffId: m_events.powerOffClicked(); break;
    case exitId: close(); break;
    default: break;
    }
}

// Ctrl + double click on the voltage panel reveals the expert controls.
void MainFrame::onNotify(const NMHDR& header)
{
    if (header.idFrom != statusBarId || header.code != UINT(NM_DBLCLK))
        return;
    const auto& mouse = reinterpret_cast<const NMMOUSE&>(header);
    if (mouse.dwItemSpec == voltagePanel && GetKeyState(VK_CONTROL) < 0)
        m_events.expertControlsAsked(false);
}

void MainFrame::destroy()
{
    if (m_window)
        DestroyWindow(m_window);
}

void MainFrame::close()
{
    if (m_window)
        PostMessageW(m_window, WM_CLOSE, 0, 0);
}

void MainFrame::setGuidance(const std::string& text)
{
    SetDlgItemTextW(m_window, guidanceId, widen(text).c_str());
}

void MainFrame::setPanelText(StatusPanel panel, const std::string& text)
{
    SendMessageW(GetDlgItem(m_window, statusBarId), SB_SETTEXTW, WPARAM(panel), reinterpret_cast<LPARAM>(widen(text).c_str()));
    layoutStatusPanels();
}

std::string MainFrame::panelText(StatusPanel panel) const
{
    HWND bar = GetDlgItem(m_window, statusBarId);
    const LRESULT length = LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, WPARAM(panel), 0));
    std::wstring text(size_t(length) + 1, L'\0');
    SendMessageW(bar, SB_GETTEXTW, WPARAM(panel), reinterpret_cast<LPARAM>(text.data()));
    text.resize(size_t(length));
    return narrow(text);
}

void MainFrame::setPortLines(const std::vector<std::string>& lines)
{
    HWND list = GetDlgItem(m_window, portListId);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& line : lines)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(line).c_str()));
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

int MainFrame::selectedPort() const
{
    const LRESULT index = SendDlgItemMessageW(m_window, portListId, LB_GETCURSEL, 0, 0);
    return index == LB_ERR ? -1 : int(index);
}

void MainFrame::selectPort(int index)
{
    SendDlgItemMessageW(m_window, portListId, LB_SETCURSEL, WPARAM(index), 0);
}

int MainFrame::supplyChoice() const
{
    for (int i = 0; i < supplyOptionCount; ++i) {
        if (IsDlgButtonChecked(m_window, firstSupplyOptionId + i) == BST_CHECKED)
            return i;
    }
    return -1;
}

// Tab enters the options at the checked one, or at the first when none is.
void MainFrame::setSupplyChoice(int item)
{
    for (int i = 0; i < supplyOptionCount; ++i) {
        HWND option = GetDlgItem(m_window, firstSupplyOptionId + i);
        SendMessageW(option, BM_SETCHECK, i == item ? BST_CHECKED : BST_UNCHECKED, 0);
        const LONG_PTR style = GetWindowLongPtrW(option, GWL_STYLE);
        const bool tabStop = i == std::max(item, 0);
        SetWindowLongPtrW(option, GWL_STYLE, tabStop ? style | WS_TABSTOP : style & ~LONG_PTR(WS_TABSTOP));
    }
}

void MainFrame::enable(ControlId control, bool enabled)
{
    if (control == supplyGroupId) {
        for (int i = 0; i <= supplyOptionCount; ++i)
            enableKeepingFocusHarmless(GetDlgItem(m_window, supplyGroupId + i), enabled);
        return;
    }
    enableKeepingFocusHarmless(GetDlgItem(m_window, control), enabled);
}

// A control that disables itself while it has the focus would hand it on along the Tab
// order, to Exit after Activate: one stray Space would then close the window and switch the
// relay off; on the port list one stray arrow would choose another port (or none) and hide
// the supply it left on. The read-only guidance text takes the focus instead: no single
// key there changes the choice or the supply, and a screen reader reads the news. Its text
// is not selected, as it would be after Tab: the user did not go there.
void MainFrame::enableKeepingFocusHarmless(HWND control, bool enabled)
{
    if (!enabled && GetFocus() == control)
        SetFocus(GetDlgItem(m_window, guidanceId));
    EnableWindow(control, enabled);
}

HWND MainFrame::focusedControl() const
{
    HWND focused = GetFocus();
    return focused && IsChild(m_window, focused) ? focused : nullptr;
}

bool MainFrame::pushButtonFocused() const
{
    HWND focused = focusedControl();
    wchar_t className[16] = {};
    if (!focused || !GetClassNameW(focused, className, 16) || lstrcmpiW(className, WC_BUTTONW) != 0)
        return false;
    const LONG_PTR type = GetWindowLongPtrW(focused, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

void MainFrame::clickFocusedButton()
{
    if (pushButtonFocused())
        SendMessageW(focusedControl(), BM_CLICK, 0, 0);
}

// An edit reached from the keyboard shows its whole text selected, as in a dialog.
void MainFrame::moveFocus(HWND control)
{
    if (!control || !IsChild(m_window, control))
        return;
    if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessageW(control, EM_SETSEL, 0, -1);
    SetFocus(control);
}

// Back to the control that had the focus, or the first in the Tab order when that one can
// take it no more.
void MainFrame::restoreFocus()
{
    HWND control = m_lastFocus;
    if (!control || !IsWindow(control) || !IsWindowVisible(control) || !IsWindowEnabled(control))
        control = GetNextDlgTabItem(m_window, nullptr, FALSE);
    if (control)
        SetFocus(control);
}

void MainFrame::revealExpertControls(bool focusIntoGroup)
{
    for (int id = supplyGroupId; id < firstSupplyOptionId + supplyOptionCount; ++id)
        ShowWindow(GetDlgItem(m_window, id), SW_SHOWNA);
    ShowWindow(GetDlgItem(m_window, resetId), SW_SHOWNA);
    ShowWindow(GetDlgItem(m_window, storeDefaultId), SW_SHOWNA);
    if (!m_expertShown) {
        m_expertShown = true;
        const SIZE outer = designOuterSize();
        SetWindowPos(m_window, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (focusIntoGroup) {
        // On the chosen option when there is one, so that the arrow keys that follow choose
        // the supply and a screen reader says what appeared.
        const int chosen = supplyChoice();
        SendMessageW(m_window, WM_NEXTDLGCTL,
                     reinterpret_cast<WPARAM>(GetDlgItem(m_window, firstSupplyOptionId + std::max(chosen, 0))), TRUE);
    }
}

void MainFrame::focus(ControlId control)
{
    SendMessageW(m_window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(m_window, control)), TRUE);
}

void MainFrame::setBusy(bool busy)
{
    m_busy = busy;
    // The shape follows at once where the cursor is over the window, not at its next move.
    POINT cursor{};
    if (GetCursorPos(&cursor) && GetAncestor(WindowFromPoint(cursor), GA_ROOT) == m_window)
        SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

void MainFrame::startRefreshTimer()
{
    if (m_window && !m_refreshTimerRunning)
        m_refreshTimerRunning = SetTimer(m_window, refreshTimerId, refreshIntervalMs, nullptr) != 0;
}

void MainFrame::stopRefreshTimer()
{
    if (m_window)
        KillTimer(m_window, refreshTimerId);
    m_refreshTimerRunning = false;
}

void MainFrame::messageBox(const std::string& text)
{
    MessageBoxW(m_window, widen(text).c_str(), applicationTitle, MB_OK);
}

void MainFrame::errorBox(const std::string& text)
{
    MessageBoxW(m_window, widen(text).c_str(), applicationTitle, MB_OK | MB_ICONERROR);
}

bool MainFrame::retryBox(const std::string& text)
{
    return MessageBoxW(m_window, widen(text).c_str(), applicationTitle, MB_RETRYCANCEL | MB_ICONWARNING) == IDRETRY;
}

void MainFrame::beep()
{
    MessageBeep(MB_OK);
}

}  // namespace winapp
