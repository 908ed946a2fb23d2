// Fuzz target over the cable's reply handling: whatever bytes a cable (or line noise)
// puts into the reply buffers, the checks must answer, and reading the voltage must
// either give a finite number or raise the conversion error, never anything else.
// Accepted numbers are cross-checked against the C library's reading in the C locale.
// A voltage reading the cable could send lies within 0 to 99.9 V, and its words are
// whole: up to two digits, ".", one digit, "V".
#include "CableProtocol.h"
#include "GuidanceTexts.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace CableProtocol;

namespace {
// A reply buffer as the channel leaves it: blanks, overwritten by what arrived.
std::string replyBuffer(const std::uint8_t*& data, std::size_t& size, std::size_t length, int& bytesRead)
{
    std::string text(length, ' ');
    if (size == 0) {
        bytesRead = 0;
        return text;
    }
    bytesRead = int(data[0] % (length + 2)) - 1;  // -1 (time-out) up to length
    ++data;
    --size;
    for (int i = 0; i < bytesRead && size > 0; ++i, ++data, --size)
        text[std::size_t(i)] = char(*data);
    return text;
}

void checkReading(const std::string& text)
{
    double value = 0.0;
    try {
        value = parseDecimal(text);
    } catch (const NumberFormatError&) {
        return;
    }
    if (!std::isfinite(value))
        std::abort();
    // What was accepted is a plain decimal: the C library reads it the same way.
    const char* start = text.c_str();
    char* end = nullptr;
    const double reference = std::strtod(start, &end);
    if (std::fabs(reference - value) > 1e-9 * std::fmax(1.0, std::fabs(value)))
        std::abort();
    while (*end == ' ')
        ++end;
    if (*end != '\0')
        std::abort();
}
// The voltage as a status read takes it from the value characters, and its words.
void checkVoltage(const std::string& valueCharacters)
{
    if (!isVoltageValue(valueCharacters))
        return;
    const double volts = parseDecimal(valueCharacters);  // a form the cable sends always reads
    if (!(volts >= 0.0 && volts <= 99.9))
        std::abort();
    const std::string words = core::voltsText(volts);
    if (words.size() < 4 || words.size() > 5 || words.back() != 'V' || words[words.size() - 3] != '.')
        std::abort();
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (i != words.size() - 3 && (words[i] < '0' || words[i] > '9'))
            std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    int count = 0;
    const std::string identity = replyBuffer(data, size, identityLength, count);
    if (isIdentity(identity, count) && identity != identityReply)
        std::abort();

    const std::string version = replyBuffer(data, size, versionLength, count);
    if (isVersion(version, count) && (version[0] != 'V' || version[2] != '.' || count != versionLength))
        std::abort();

    const std::string state = replyBuffer(data, size, stateLength, count);
    const bool stateValid = isState(state, count);
    if (stateValid && state != " ON\r" && state != "OFF\r")
        std::abort();

    std::string voltage = replyBuffer(data, size, voltageLength, count);
    const bool voltageValid = isVoltage(voltage, count);
    if (voltageValid && voltage[0] == '0')
        voltage[0] = ' ';
    voltage.pop_back();
    checkReading(voltage.substr(0, 4));
    checkVoltage(voltage.substr(0, 4));

    // And any free text, as long as the rest of the input.
    checkReading(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
