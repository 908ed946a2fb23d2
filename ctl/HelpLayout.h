// The pieces the help is made of, as data: the plain help lays them out for a terminal (and
// for help2man), and `help --json` writes the same pieces as one object.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ctl {

// One exit status and what it means, in lines as the plain help breaks them ("\n" between).
struct ExitStatusHelp {
    int status;
    std::string means;
};

// One option: "-p, --port NAME" and what it does, in lines as above.
struct OptionHelp {
    char shortName;          // 'p'; 0 for none
    std::string_view name;   // "--port"
    std::string_view value;  // "NAME"; empty for a flag
    std::string means;
};

// "  0    means\n       more\n" for each: the status in a column of five, the lines indented below.
std::string exitStatusLines(const std::vector<ExitStatusHelp>& statuses);
// "  -p, --port NAME   means\n                    more\n" for each.
std::string optionLines(const std::vector<OptionHelp>& options);
// The lines of a text as one line: what a reader of the JSON object reflows itself.
std::string unwrapped(std::string_view lines);

}  // namespace ctl
