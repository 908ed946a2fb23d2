#include "ProgramQuestions.h"

#include "MainFrame.h"
#include "TextConversion.h"
#include "WindowHelp.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace winapp {

std::optional<int> answerProgramQuestions()
{
    // The runtime's split of the command line (wWinMain with -municode fills __wargv).
    std::optional<std::string> answer;
    for (int i = 1; __wargv && i < __argc && !answer; ++i) {
        const std::wstring argument = __wargv[i];
        if (argument == L"-h" || argument == L"--help")
            answer = window::helpText();
        else if (argument == L"-V" || argument == L"--version")
            answer = window::versionText();
    }
    if (!answer)
        return std::nullopt;
    MessageBoxW(nullptr, widen(*answer).c_str(), MainFrame::applicationTitle, MB_OK | MB_ICONINFORMATION);
    return 0;
}

}  // namespace winapp
