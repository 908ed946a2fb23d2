#include "Text.h"

namespace ctl {

std::string plainLines(std::string text)
{
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    return text;
}

std::string quotedWord(const std::string& word)
{
    constexpr std::size_t kLongestQuoted = 40;
    // append(), not a literal + a temporary: MinGW's GCC 12 at -O3 takes the latter for an
    // overlapping copy (-Wrestrict), and the Windows build treats warnings as errors.
    return std::string("'").append(text::terminalSafeExcerpt(word, kLongestQuoted)).append("'");
}

std::string withoutLeadingBlanks(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

}  // namespace ctl
