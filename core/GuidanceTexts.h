// Texts that every front end shows the same way: the guidance about ports and the cable,
// the steps of an operation, and the words for the link and the supply as the status bar
// and the command-line report make them from the values. One-byte characters.
#pragma once

#include "SupplyReading.h"

#include <array>
#include <charconv>
#include <system_error>
#include <optional>
#include <string>

namespace core {

// The port list's first line, which stands for no port chosen.
inline const std::string selectPortPlaceholder = "Select COM Port...";

inline const std::string selectCableText = "Please select the TARVO K7 USB cable...";
inline const std::string connectCableText = "Please connect a TARVO K7 USB cable to an USB port...";
inline const std::string connectRelayText =
    "Connect TARVO K7 cable to TARVO Rv60 protection relay, then click 'Activate' button.";
inline const std::string selectRightPortText = "Please select the right COM port for TARVO K7 USB Cable.";

// What an operation is doing, while it does it, and the guidance text for it.
enum class Step { IdentifyingCable, ReadingStatus };
inline const std::string identifyingCableText = "Try to identify TARVO K7 USB Cable...";
inline const std::string readingStatusText = "Read current status of TARVO K7 USB Cable...";

inline const std::string& stepText(Step step)
{
    return step == Step::IdentifyingCable ? identifyingCableText : readingStatusText;
}

// Each of the texts above that the guidance shows, for a check that every one fits.
inline const std::array<const std::string*, 6> fixedGuidanceTexts = {
    &selectCableText, &connectCableText, &connectRelayText, &selectRightPortText, &identifyingCableText,
    &readingStatusText};

// The DSR line as the user reads it.
inline const std::string& linkText(bool dsrOn)
{
    static const std::string connected = "Connected";
    static const std::string notConnected = "NOT Connected";
    return dsrOn ? connected : notConnected;
}

// The supply's state as the cable words it: "ON" or "OFF".
inline const std::string& supplyStateWord(SupplyState state)
{
    static const std::string on = "ON";
    static const std::string off = "OFF";
    return state == SupplyState::On ? on : off;
}

// "Power ON", "Power OFF".
inline std::string powerText(SupplyState state)
{
    return "Power " + supplyStateWord(state);
}

// The measured value as the cable gives it: one decimal, "." whatever the user's locale,
// and "V": "10.4V", "5.2V", "0.0V". A value too long for that (no reading of the cable
// gives one) shows as "--.-V".
inline std::string voltsText(double volts)
{
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, volts, std::chars_format::fixed, 1);
    if (result.ec != std::errc())
        return "--.-V";
    return std::string(digits, result.ptr).append("V");
}

// A cable's firmware version as the user reads it: "V1.02", or "proto" for a prototype
// cable, which gives none.
inline std::string versionText(const std::optional<std::string>& version)
{
    return version.value_or("proto");
}

}  // namespace core
