#include "CableProtocol.h"

#include <cctype>
#include <charconv>

namespace CableProtocol {

std::string replyName(std::string_view command)
{
    if (command == identifyCommand)
        return "the identity reply";
    if (command == versionCommand)
        return "the version reply";
    if (command == stateCommand)
        return "the state reply";
    if (command == voltageCommand)
        return "the voltage reply";
    return "the command " + std::string(command);
}

bool isIdentity(const std::string& reply, int bytesRead)
{
    return bytesRead == identityLength && reply == identityReply;
}

bool isVersion(const std::string& reply, int bytesRead)
{
    return bytesRead == versionLength && reply.size() >= 3 && reply[0] == 'V' && reply[2] == '.';
}

bool isState(const std::string& reply, int bytesRead)
{
    return bytesRead == stateLength && (reply == " ON\r" || reply == "OFF\r");
}

bool isVoltage(const std::string& reply, int bytesRead)
{
    return bytesRead == voltageLength && reply.size() == 6 && reply[4] == 'V' && reply[5] == '\r';
}

namespace {
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Skips a run of digits; returns how many there were.
std::size_t skipDigits(const std::string& text, std::size_t& at)
{
    const std::size_t start = at;
    while (at < text.size() && isDigit(text[at]))
        ++at;
    return at - start;
}

[[noreturn]] void notANumber(const std::string& text)
{
    throw NumberFormatError("'" + text + "' is not a valid floating point value");
}
}  // namespace

double parseDecimal(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    const std::size_t numberStart = at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    std::size_t digits = skipDigits(text, at);
    if (at < text.size() && text[at] == '.') {
        ++at;
        digits += skipDigits(text, at);
    }
    if (digits == 0)
        notANumber(text);
    if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        if (skipDigits(text, at) == 0)
            notANumber(text);
    }
    const std::size_t numberEnd = at;
    while (at < text.size() && text[at] == ' ')
        ++at;
    if (at != text.size())
        notANumber(text);

    // from_chars reads the C locale's form and takes no leading '+'.
    std::size_t first = numberStart;
    if (text[first] == '+')
        ++first;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data() + first, text.data() + numberEnd, value);
    if (error == std::errc::result_out_of_range)
        notANumber(text);
    if (error != std::errc() || end != text.data() + numberEnd)
        notANumber(text);
    return value;
}

bool isVoltageValue(const std::string& text)
{
    std::size_t at = text.find_first_not_of(' ');
    if (at == std::string::npos)
        return false;
    const std::size_t whole = skipDigits(text, at);
    std::size_t tenths = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        tenths = skipDigits(text, at);
    }
    const bool onlyBlanksAfter = text.find_first_not_of(' ', at) == std::string::npos;
    return whole <= 2 && tenths <= 1 && whole + tenths > 0 && onlyBlanksAfter;
}

}  // namespace CableProtocol
