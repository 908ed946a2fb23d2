// The programs that hold a device, named as the user reads them. Every platform builds this
// part; finding the holders is Linux's (DeviceHolders.h).
#pragma once

#include <string>
#include <vector>

namespace serial {

struct DeviceHolder {
    int pid = 0;
    std::string name;  // the process's command name (/proc/<pid>/comm), as ps shows it
};

// "minicom (process 4242)"; two or more joined by ", " and a last " and ". The names are
// another user's text, shown safely (TerminalSafe.h) wherever the sentence goes: the
// window's box, the command line's message, the doctor's findings.
std::string holderList(const std::vector<DeviceHolder>& holders);

// "Held by minicom (process 4242)."; empty for none.
std::string holdersSentence(const std::vector<DeviceHolder>& holders);

}  // namespace serial
