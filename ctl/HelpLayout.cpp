/*
 * Lays out help records in two columns for a terminal, and joins broken lines again for JSON.
 * exitStatusLines and optionLines build the left column and leave the padding and indenting to
 * hangingLines.
 */
#include "HelpLayout.h"

#include <algorithm>

namespace ctl {

namespace {

// `first` padded to `column`, then the lines of `text`, each after it indented to `column`.
std::string hangingLines(std::string first, std::size_t column, std::string_view text)
{
    // The resize never cuts: a left part that reaches the column still gets one space after it,
    // and just the later lines then start at the column.
    first.resize(std::max(column, first.size() + 1), ' ');
    std::string lines = first;
    for (const char c : text) {
        // The closing newline is added at the end, so a text that ended in one would leave a line
        // of blanks.
        lines += c;
        if (c == '\n')
            lines.append(column, ' ');
    }
    return lines + "\n";
}

}  // namespace

std::string exitStatusLines(const std::vector<ExitStatusHelp>& statuses)
{
    std::string lines;
    for (const ExitStatusHelp& entry : statuses)
        lines += hangingLines("  " + std::to_string(entry.status), 7, entry.means);
    return lines;
}

std::string optionLines(const std::vector<OptionHelp>& options)
{
    std::string lines;
    for (const OptionHelp& option : options) {
        // Six blanks are as wide as "  -p, ", so long names line up with or without a short one. "
        // -p, --port NAME" is 17 characters and gets 3 blanks to reach column 20.
        std::string flags = option.shortName ? std::string("  -").append(1, option.shortName).append(", ") : "      ";
        flags.append(option.name);
        if (!option.value.empty())
            flags.append(" ").append(option.value);
        lines += hangingLines(flags, 20, option.means);
    }
    return lines;
}

std::string unwrapped(std::string_view lines)
{
    // Newlines at the end go first, or they would turn into trailing spaces: "a\nb\n" becomes "a
    // b".
    while (!lines.empty() && lines.back() == '\n')
        lines.remove_suffix(1);
    std::string line(lines);
    for (char& c : line)
        if (c == '\n')
            c = ' ';
    return line;
}

}  // namespace ctl
