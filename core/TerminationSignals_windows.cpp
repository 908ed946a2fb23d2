#include "TerminationRecord.h"

#include <windows.h>

#include <string>

namespace core {

namespace {
// A console that closes, a log-off and a shutdown end the program as soon as the handler
// returns; nobody reads the console then.
constexpr TerminationSignal consoleEvents[] = {
    {CTRL_C_EVENT, "Ctrl+C", true, true, 130},
    {CTRL_BREAK_EVENT, "Ctrl+Break", true, true, 130},
    {CTRL_CLOSE_EVENT, "the console closing", false, false, 143},
    {CTRL_LOGOFF_EVENT, "the console closing", false, false, 143},
    {CTRL_SHUTDOWN_EVENT, "the console closing", false, false, 143},
};
HANDLE programHandled = nullptr;  // set when the program is about to end

const TerminationSignal* consoleEvent(DWORD event)
{
    for (const TerminationSignal& signal : consoleEvents) {
        if (DWORD(signal.number) == event)
            return &signal;
    }
    return nullptr;
}

// Windows calls it on a thread of its own.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    const TerminationSignal* signal = consoleEvent(event);
    if (!signal)
        return FALSE;
    if (!termination::noteArrival(*signal)) {
        if (signal->heard)
            tellFromSignalHandler(termination::handling().stoppedAtOnceNotice);
        return FALSE;  // the default handling ends the program at once
    }
    if (termination::handling().firstArrived)
        termination::handling().firstArrived(*signal);
    // Hold the program that Windows ends on return until it has finished (Windows allows 5 s).
    if (!signal->fromKeyboard)
        WaitForSingleObject(programHandled, 5000);
    return TRUE;
}
}  // namespace

void catchTerminationSignals(const TerminationHandling& handling)
{
    if (!termination::keepHandling(handling))
        return;
    programHandled = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

// Off the program's own threads, any call a thread may make is allowed here.
void tellFromSignalHandler(const char* line)
{
    std::string text(line);
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        text += "\r\n";
    }
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), DWORD(text.size()), &written, nullptr);
}

void terminationHandled()
{
    if (programHandled)
        SetEvent(programHandled);
}

}  // namespace core
