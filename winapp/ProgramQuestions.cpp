#include "ProgramQuestions.h"

#include "MainFrame.h"
#include "TextConversion.h"
#include "WindowHelp.h"

#include <windows.h>

#include <string>

namespace winapp {

namespace {
constexpr int kUsageError = 2;

bool asksForHelp(const std::wstring& argument)
{
    return argument == L"/?" || argument == L"-?" || argument == L"-h" || argument == L"--help";
}
}  // namespace

// The window takes no argument: any other word is a mistake, told with the usage in an
// error box and ended with 2, as the Linux window ends with a line on standard error.
std::optional<int> answerProgramQuestions()
{
    // The runtime's split of the command line (wWinMain with -municode fills __wargv).
    for (int i = 1; __wargv && i < __argc; ++i) {
        const std::wstring argument = __wargv[i];
        if (asksForHelp(argument)) {
            MessageBoxW(nullptr, widen(window::helpText()).c_str(), MainFrame::applicationTitle,
                        MB_OK | MB_ICONINFORMATION);
            return 0;
        }
        if (argument == L"-V" || argument == L"--version") {
            MessageBoxW(nullptr, widen(window::versionText()).c_str(), MainFrame::applicationTitle,
                        MB_OK | MB_ICONINFORMATION);
            return 0;
        }
        const std::wstring mistake = argument.size() > 1 && (argument[0] == L'-' || argument[0] == L'/')
                                         ? L"Unknown option '" + argument + L"'."
                                         : L"Unexpected argument '" + argument + L"'.";
        MessageBoxW(nullptr, (mistake + L"\n\n" + widen(window::helpText())).c_str(), MainFrame::applicationTitle,
                    MB_OK | MB_ICONERROR);
        return kUsageError;
    }
    return std::nullopt;
}

}  // namespace winapp
