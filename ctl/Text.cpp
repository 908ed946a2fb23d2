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
    if (word.size() <= kLongestQuoted)
        return std::string("'").append(terminalSafe(word)).append("'");
    std::size_t cut = kLongestQuoted;
    while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80)
        --cut;  // not inside a character
    return std::string("'").append(terminalSafe(word.substr(0, cut))).append("...'");
}

std::string withoutLeadingBlanks(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

}  // namespace ctl
