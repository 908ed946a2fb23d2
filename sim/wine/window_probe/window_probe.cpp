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
// Exit status 0, or 1 when no such window exists.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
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
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_probe.exe \"WINDOW TITLE\"\n");
        return 2;
    }
    HWND window = FindWindowW(nullptr, argv[1]);
    if (!window)
        return 1;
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
