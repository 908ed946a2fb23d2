// Reads the Windows window of this project from outside, for the tests under Wine: every
// control with its identifier, class, state, place and text, the port list's lines and the
// status panels, one per line on standard output (UTF-8). Test only; it never clicks: the
// tests click through the X server as a user does.
//
//   window_probe.exe "WINDOW TITLE"
//
// control ID CLASS visible=0|1 enabled=0|1 checked=0|1 rect=X,Y,W,H text=TEXT
// line N selected=0|1 text=TEXT      (each line of a list box)
// panel N text=TEXT                  (each part of a status bar)
// client W H outer W H dpi D
// focus ID                           (the control with the keyboard focus; 0: none)
// tooltip text=TEXT                  (each tool tip of the program on the screen)
//
//   window_probe.exe "WINDOW TITLE" --measure FILE
//
// measures texts against the window's guidance text and status panels instead. FILE holds
// one text a line, "guidance<TAB>TEXT" or "panel<TAB>N<TAB>TEXT", line ends within a text
// written as the two characters \r\n. Each text is measured in two fonts: the window's
// own (the system's message font at the window's DPI, as the window takes it) and a wider
// one with the em of Windows 10's message font (9 pt at that DPI), for the fonts Windows
// ships rather than Wine's stand-ins. One line per text and font, in the file's order:
// measure guidance FONT width=W word=D room=R lines=L rows=V   (widest line unwrapped,
//                                       widest word, the box's text width, wrapped lines,
//                                       lines the box shows)
// measure panel N FONT width=W room=R   (the text, the panel's width less its text's inset)
// measure keys FONT key=K stop=S        (for the line "keys": the widest text before the
//                                       first tab of a line of the window's longest static
//                                       text, a box's, and its first tab stop, eight
//                                       average characters as the static control sets it)
// font FONT face=NAME height=H lines=S  (each font as Windows gave it, its line step)
// Exit status 0, or 1 when no such window exists.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {
std::string utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), size, nullptr, nullptr);
    // One line per record: line ends are shown as the two characters \r and \n.
    std::string escaped;
    for (const char c : bytes) {
        if (c == '\r')
            escaped += "\\r";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}

std::wstring windowText(HWND window)
{
    // WM_GETTEXT is carried between processes by the system; GetWindowText would give an
    // edit control's caption, not its contents.
    wchar_t text[1024] = {};
    SendMessageW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    return text;
}

// A status bar's part texts travel through memory of the window's own process.
std::vector<std::wstring> statusPanels(HWND bar)
{
    std::vector<std::wstring> panels;
    DWORD processId = 0;
    GetWindowThreadProcessId(bar, &processId);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (!process)
        return panels;
    constexpr SIZE_T bufferChars = 512;
    void* remote = VirtualAllocEx(process, nullptr, bufferChars * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE);
    const int parts = int(SendMessageW(bar, SB_GETPARTS, 0, 0));
    for (int i = 0; remote && i < parts; ++i) {
        wchar_t text[bufferChars] = {};
        WriteProcessMemory(process, remote, text, sizeof text, nullptr);
        SendMessageW(bar, SB_GETTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(remote));
        ReadProcessMemory(process, remote, text, sizeof text - sizeof(wchar_t), nullptr);
        panels.emplace_back(text);
    }
    if (remote)
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return panels;
}

BOOL CALLBACK printControl(HWND control, LPARAM topLevel)
{
    wchar_t className[128] = {};
    GetClassNameW(control, className, 128);
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, reinterpret_cast<HWND>(topLevel), reinterpret_cast<POINT*>(&rect), 2);
    const bool checked = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    std::printf("control %d %s visible=%d enabled=%d checked=%d rect=%ld,%ld,%ld,%ld text=%s\n",
                GetDlgCtrlID(control), utf8(className).c_str(), IsWindowVisible(control) ? 1 : 0,
                IsWindowEnabled(control) ? 1 : 0, checked ? 1 : 0, rect.left, rect.top, rect.right - rect.left,
                rect.bottom - rect.top, utf8(windowText(control)).c_str());
    if (lstrcmpiW(className, L"ListBox") == 0) {
        const int count = int(SendMessageW(control, LB_GETCOUNT, 0, 0));
        const int selected = int(SendMessageW(control, LB_GETCURSEL, 0, 0));
        for (int i = 0; i < count; ++i) {
            wchar_t line[512] = {};
            if (SendMessageW(control, LB_GETTEXTLEN, WPARAM(i), 0) < 511)
                SendMessageW(control, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(line));
            std::printf("line %d selected=%d text=%s\n", i, i == selected ? 1 : 0, utf8(line).c_str());
        }
    } else if (lstrcmpiW(className, STATUSCLASSNAMEW) == 0) {
        const std::vector<std::wstring> panels = statusPanels(control);
        for (size_t i = 0; i < panels.size(); ++i)
            std::printf("panel %d text=%s\n", int(i), utf8(panels[i]).c_str());
    }
    return TRUE;
}

// A status bar's part rectangles, through memory of the window's own process.
std::vector<RECT> statusPanelRects(HWND bar)
{
    std::vector<RECT> rects;
    DWORD processId = 0;
    GetWindowThreadProcessId(bar, &processId);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (!process)
        return rects;
    void* remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
    const int parts = int(SendMessageW(bar, SB_GETPARTS, 0, 0));
    for (int i = 0; remote && i < parts; ++i) {
        RECT rect{};
        SendMessageW(bar, SB_GETRECT, WPARAM(i), reinterpret_cast<LPARAM>(remote));
        ReadProcessMemory(process, remote, &rect, sizeof rect, nullptr);
        rects.push_back(rect);
    }
    if (remote)
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return rects;
}

std::wstring fromUtf8(const std::string& bytes)
{
    if (bytes.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring text(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), text.data(), size);
    return text;
}

std::wstring unescaped(std::wstring text)
{
    for (size_t at = text.find(L"\\r\\n"); at != std::wstring::npos; at = text.find(L"\\r\\n", at + 2))
        text.replace(at, 4, L"\r\n");
    return text;
}

std::vector<std::wstring> split(const std::wstring& text, const std::wstring& separator)
{
    std::vector<std::wstring> parts;
    size_t from = 0;
    for (size_t at = text.find(separator); at != std::wstring::npos; at = text.find(separator, from)) {
        parts.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    parts.push_back(text.substr(from));
    return parts;
}

HFONT messageFont(UINT dpi)
{
    using ParametersForDpiCall = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
    const auto parametersForDpi = reinterpret_cast<ParametersForDpiCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SystemParametersInfoForDpi")));
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (parametersForDpi && parametersForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        return CreateFontIndirectW(&metrics.lfMessageFont);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

// Windows 10 and 11 take Segoe UI at 9 pt for their message font; DejaVu Sans is wider
// than Segoe UI at the same em, so a text that fits in it fits there. Segoe UI's lines are
// taller than DejaVu's: 16 pixels at 96 dpi (its ascent and descent, 2210 and 514 of 2048
// units, at a 12 pixel em).
int windowsLineHeight(UINT dpi)
{
    return MulDiv(16, int(dpi), 96);
}

HFONT windowsWideFont(UINT dpi)
{
    LOGFONTW font{};
    font.lfHeight = -MulDiv(9, int(dpi), 72);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpyW(font.lfFaceName, L"DejaVu Sans");
    return CreateFontIndirectW(&font);
}

int textWidth(HDC dc, const std::wstring& text)
{
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    return size.cx;
}

// `lineHeight`: the line step of the font the box would show the text in.
void measureGuidance(HDC dc, const char* fontName, int lineHeight, HWND box, const std::wstring& text)
{
    RECT client{};
    GetClientRect(box, &client);
    const DWORD margins = DWORD(SendMessageW(box, EM_GETMARGINS, 0, 0));
    const int room = client.right - LOWORD(margins) - HIWORD(margins);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    int widest = 0, widestWord = 0, lines = 0;
    for (const std::wstring& paragraph : split(text, L"\r\n")) {
        widest = std::max(widest, textWidth(dc, paragraph));
        for (const std::wstring& word : split(paragraph, L" "))
            widestWord = std::max(widestWord, textWidth(dc, word));
        RECT wrapped = {0, 0, room, 0};
        DrawTextW(dc, paragraph.empty() ? L" " : paragraph.c_str(), -1, &wrapped,
                  DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_CENTER);
        lines += std::max(1, int((wrapped.bottom + metrics.tmHeight - 1) / metrics.tmHeight));
    }
    std::printf("measure guidance %s width=%d word=%d room=%d lines=%d rows=%ld\n", fontName, widest, widestWord, room,
                lines, client.bottom / std::max(1, lineHeight));
}

// A part's text starts 3 pixels in from its left edge (as the status bar draws it at 100 %).
void measurePanel(HDC dc, const char* fontName, const RECT& part, int panel, const std::wstring& text, UINT dpi)
{
    const int inset = MulDiv(3, int(dpi), 96);
    std::printf("measure panel %d %s width=%d room=%ld\n", panel, fontName, textWidth(dc, text),
                part.right - part.left - inset);
}

// A table of tab stops keeps its columns when every key ends before the first stop.
void measureKeys(HDC dc, const char* fontName, const std::wstring& text)
{
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    int widest = 0;
    for (const std::wstring& line : split(text, L"\n")) {
        const size_t tab = line.find(L'\t');
        if (tab != std::wstring::npos)
            widest = std::max(widest, textWidth(dc, line.substr(0, tab)));
    }
    std::printf("measure keys %s key=%d stop=%ld\n", fontName, widest, 8 * metrics.tmAveCharWidth);
}

int measure(HWND window, const wchar_t* fileName)
{
    HWND box = nullptr, bar = nullptr;
    std::wstring longestStatic;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[128] = {};
        GetClassNameW(child, className, 128);
        if (lstrcmpiW(className, L"Edit") == 0)
            box = child;
        else if (lstrcmpiW(className, STATUSCLASSNAMEW) == 0)
            bar = child;
        else if (lstrcmpiW(className, L"Static") == 0 && windowText(child).size() > longestStatic.size())
            longestStatic = windowText(child);
    }
    using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
    const auto getDpi = reinterpret_cast<GetDpiForWindowCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    const UINT dpi = getDpi ? getDpi(window) : 96u;
    const std::vector<RECT> parts = bar ? statusPanelRects(bar) : std::vector<RECT>{};
    struct Font {
        const char* name;
        HFONT handle;
        int lineHeight;
    };
    Font fonts[] = {{"window", messageFont(dpi), 0}, {"windows", windowsWideFont(dpi), windowsLineHeight(dpi)}};
    HDC dc = GetDC(nullptr);
    for (Font& font : fonts) {
        SelectObject(dc, font.handle);
        wchar_t face[LF_FACESIZE] = {};
        GetTextFaceW(dc, LF_FACESIZE, face);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        if (!font.lineHeight)
            font.lineHeight = int(metrics.tmHeight);
        std::printf("font %s face=%s height=%ld lines=%d\n", font.name, utf8(face).c_str(), metrics.tmHeight,
                    font.lineHeight);
    }
    std::ifstream file(fileName);
    std::string line;
    while (std::getline(file, line)) {
        const std::vector<std::wstring> fields = split(fromUtf8(line), L"\t");
        for (const Font& font : fonts) {
            SelectObject(dc, font.handle);
            if (fields.size() == 1 && fields[0] == L"keys")
                measureKeys(dc, font.name, longestStatic);
            else if (fields.size() == 2 && fields[0] == L"guidance" && box)
                measureGuidance(dc, font.name, font.lineHeight, box, unescaped(fields[1]));
            else if (fields.size() == 3 && fields[0] == L"panel" && size_t(_wtoi(fields[1].c_str())) < parts.size())
                measurePanel(dc, font.name, parts[size_t(_wtoi(fields[1].c_str()))], _wtoi(fields[1].c_str()),
                             fields[2], dpi);
        }
    }
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    ReleaseDC(nullptr, dc);
    for (const Font& font : fonts)
        DeleteObject(font.handle);
    return 0;
}

struct ToolTipSearch {
    DWORD processId;
};

// A tool tip is a top-level window of its program that shows the tip as its window text.
BOOL CALLBACK printToolTip(HWND window, LPARAM search)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    wchar_t className[128] = {};
    GetClassNameW(window, className, 128);
    if (processId == reinterpret_cast<const ToolTipSearch*>(search)->processId && IsWindowVisible(window)
        && lstrcmpiW(className, TOOLTIPS_CLASSW) == 0)
        std::printf("tooltip text=%s\n", utf8(windowText(window)).c_str());
    return TRUE;
}
}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const bool measuring = argc == 4 && lstrcmpW(argv[2], L"--measure") == 0;
    if (argc != 2 && !measuring) {
        std::fprintf(stderr, "usage: window_probe.exe \"WINDOW TITLE\" [--measure FILE]\n");
        return 2;
    }
    HWND window = FindWindowW(nullptr, argv[1]);
    if (!window)
        return 1;
    if (measuring)
        return measure(window, argv[3]);
    EnumChildWindows(window, printControl, reinterpret_cast<LPARAM>(window));
    RECT client{};
    GetClientRect(window, &client);
    using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
    const auto getDpi = reinterpret_cast<GetDpiForWindowCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    RECT outer{};
    GetWindowRect(window, &outer);
    std::printf("client %ld %ld outer %ld %ld dpi %u\n", client.right, client.bottom, outer.right - outer.left,
                outer.bottom - outer.top, getDpi ? getDpi(window) : 96u);
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    DWORD processId = 0;
    const DWORD threadId = GetWindowThreadProcessId(window, &processId);
    const bool ours = GetGUIThreadInfo(threadId, &thread) && thread.hwndFocus && IsChild(window, thread.hwndFocus);
    std::printf("focus %d\n", ours ? GetDlgCtrlID(thread.hwndFocus) : 0);
    ToolTipSearch search{processId};
    EnumWindows(printToolTip, reinterpret_cast<LPARAM>(&search));
    return 0;
}
