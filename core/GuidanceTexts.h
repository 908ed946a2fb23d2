// Texts that every front end shows the same way: the guidance about ports and the cable,
// and the words for the link and the supply as the status bar and
// the command-line report give them. One-byte characters.
#pragma once

#include <array>
#include <string>

namespace core {

// The port list's first line, which stands for no port chosen.
inline const std::string selectPortPlaceholder = "Select COM Port...";

inline const std::string selectCableText = "Please select the TARVO K7 USB cable...";
inline const std::string connectCableText = "Please connect a TARVO K7 USB cable to an USB port...";
inline const std::string connectRelayText =
    "Connect TARVO K7 cable to TARVO Rv60 protection relay, then click 'Activate' button.";
inline const std::string selectRightPortText = "Please select the right COM port for TARVO K7 USB Cable.";

// What an operation is doing, while it does it.
inline const std::string identifyingCableText = "Try to identify TARVO K7 USB Cable...";
inline const std::string readingStatusText = "Read current status of TARVO K7 USB Cable...";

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

// "Power " and the supply state as given (" ON", "OFF", or without its blank).
inline std::string powerText(const std::string& powerState)
{
    return "Power " + powerState;
}

}  // namespace core
