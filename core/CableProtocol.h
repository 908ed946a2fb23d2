// The TARVO K7 cable's command protocol: two-character commands, fixed-length replies
// ending with a carriage return, and the checks and number reading applied to replies.
// Free of Qt and of any I/O, so the reply handling can be exercised on its own.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace CableProtocol {

// The cable's one speed, in baud.
constexpr int baudRate = 300;

inline const std::string identityReply = "USBRV60\r";
constexpr int identityLength = 8;
constexpr int versionLength = 6;
constexpr int stateLength = 4;
constexpr int voltageLength = 6;

// The commands that only ask the cable and have a reply; the supply's own are in
// SupplyTable.h.
inline const std::string identifyCommand = "mI";
inline const std::string versionCommand = "mV";
inline const std::string stateCommand = "mA";
inline const std::string voltageCommand = "mU";

// Whether a command only asks the cable (one of the four above).
inline bool isQuestion(std::string_view command)
{
    return command == identifyCommand || command == versionCommand || command == stateCommand ||
           command == voltageCommand;
}

// What the user calls a command's reply, or the command when it has none: "the state
// reply", "the command m9".
std::string replyName(std::string_view command);

// Pauses after a command that has no reply (ms): the cable acts within them, and a byte
// that arrives ends them early.
namespace Pause {
constexpr int afterVoltageChoice = 76;    // a supply choice, "m0" included
constexpr int afterSupplySetting = 166;   // reset and store default
constexpr int afterSwitching = 266;       // switching on at 10.4 V, off, and the reset after a failed switch-on
constexpr int beforePhase1Reread = 500;   // a phase 1 relay's supply settles before it is read again
}  // namespace Pause

bool isIdentity(const std::string& reply, int bytesRead);
bool isVersion(const std::string& reply, int bytesRead);   // "V", any, ".", any, any, last
bool isState(const std::string& reply, int bytesRead);     // " ON\r" or "OFF\r"
bool isVoltage(const std::string& reply, int bytesRead);   // 4 value characters, then "V\r"

// A text that does not read as a number.
class NumberFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a decimal number with "." as separator whatever the user's locale: blanks
// around an optional sign, digits with an optional fraction, an optional exponent.
// Anything else raises NumberFormatError.
double parseDecimal(const std::string& text);

// Whether the value characters of a voltage reply have a form the cable sends: blanks
// around at most two digits, then optionally "." and at most one digit ("10.4", " 5.2",
// "05.2"; what came of a reply cut short, "10. "). A sign, an exponent or more digits
// are no reading of this cable, however parseDecimal would read them.
bool isVoltageValue(const std::string& text);

}  // namespace CableProtocol
