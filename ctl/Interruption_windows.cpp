#include "Interruption.h"

#include <windows.h>

#include <atomic>

namespace ctl {

namespace {
std::atomic<DWORD> caught{0};
std::atomic<bool> seen{false};
HANDLE handled = nullptr;  // set when the program is about to end

BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (seen.exchange(true))
        return FALSE;  // a second one: the default handling ends the program at once
    caught = event;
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
