#include "Interruption.h"

#include <windows.h>

#include <atomic>
#include <string>

namespace ctl {

namespace {
std::atomic<DWORD> caught{0};
std::atomic<bool> seen{false};
std::atomic<bool> supplyTouched{false};
HANDLE handled = nullptr;  // set when the program is about to end

// Windows calls the handler on a thread of its own, so it may write as any thread does;
// the console's line end is "\r\n".
void tell(const std::string& text)
{
    const std::string line = text.substr(0, text.size() - 1) + "\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), DWORD(line.size()), &written, nullptr);
}

BOOL WINAPI onConsoleEvent(DWORD event)
{
    const bool keys = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    if (seen.exchange(true)) {
        if (keys)
            tell(stoppedAtOnceNotice);
        return FALSE;  // a second one: the default handling ends the program at once
    }
    caught = event;
    if (keys)
        tell(supplyTouched ? firstInterruptionNotice : interruptionBeforeSupplyNotice);
    // Closing the console window, logging off or shutting down ends the program as soon
    // as this returns: hold it until the command has finished (Windows allows 5 s).
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(handled, 5000);
    return TRUE;
}
}  // namespace

void catchInterruptions()
{
    handled = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void supplyCommandGoingOut()
{
    supplyTouched = true;
}

int interruptionStatus()
{
    if (!seen)
        return 0;
    return caught == CTRL_C_EVENT || caught == CTRL_BREAK_EVENT ? 130 : 143;
}

std::string interruptionName()
{
    switch (caught) {
    case CTRL_C_EVENT:
        return "Ctrl+C";
    case CTRL_BREAK_EVENT:
        return "Ctrl+Break";
    default:
        return "the console closing";
    }
}

void interruptionHandled()
{
    if (handled)
        SetEvent(handled);
}

}  // namespace ctl
