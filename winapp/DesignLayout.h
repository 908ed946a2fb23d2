// Where every control of the window sits and what it says, in pixels at 100 % (96 dpi):
// the same places, captions, accelerators and tool tips as the Linux window. The window
// scales these by the monitor's DPI.
#pragma once

namespace winapp {

struct DesignRect {
    int x, y, width, height;
};

inline constexpr int designDpi = 96;
inline constexpr int clientWidth = 380;
inline constexpr int clientHeight = 265;
inline constexpr int expertOuterWidth = 431;  // the whole window once the expert controls show
inline constexpr int statusBarHeight = 19;

// Control identifiers, in tab order where they take the focus.
enum ControlId : int {
    portListLabelId = 100,
    storeDefaultId,
    activateId,
    resetId,
    exitId,
    supplyGroupId,
    firstSupplyOptionId,  // six options follow, "Stop" first
    portListId = firstSupplyOptionId + 6,
    powerOffId,
    guidanceId,
    statusBarId,
    expertKeysId,  // the accelerator that reveals the expert controls
};

struct ButtonDesign {
    ControlId id;
    const wchar_t* caption;
    const wchar_t* toolTip;  // nullptr: none
    DesignRect rect;
    bool expert;  // hidden until the expert controls are revealed
};

// In tab order. The supply group comes between Exit and the port list.
inline constexpr ButtonDesign buttonsBeforeSupply[] = {
    {storeDefaultId, L"&Store Default", L"Store current power supply setting in EEPROM as default at power up",
     {329, 200, 75, 25}, true},
    {activateId, L"&Activate", L"Refresh the screen", {140, 160, 73, 25}, false},
    {resetId, L"&Reset", L"Perform a small shortcircuit on power supply to reset", {38, 200, 75, 25}, true},
    {exitId, L"&Exit", nullptr, {234, 200, 73, 25}, false},
};
inline constexpr ButtonDesign powerOffButton = {powerOffId, L"&Power OFF", nullptr, {140, 200, 73, 25}, false};

inline constexpr DesignRect portListLabelRect = {56, 8, 97, 13};
inline constexpr const wchar_t* portListLabelText = L"Available COM port :";
inline constexpr DesignRect portListRect = {48, 26, 265, 73};
// The guidance text takes the free room down to Activate, less a 2 pixel gap, so that the
// longest guidance wraps into four whole lines.
inline constexpr DesignRect guidanceRect = {40, 104, 281, 160 - 2 - 104};

inline constexpr DesignRect supplyGroupRect = {330, 5, 71, 175};
inline constexpr const wchar_t* supplyGroupTitle = L"PS on pin 9";
inline constexpr const wchar_t* supplyGroupToolTip = L"Activate power supply";
inline constexpr const wchar_t* supplyOptionCaptions[] = {L"Stop", L"4.5V", L"5.2V", L"5.5V", L"8V", L"10.4V"};
inline constexpr int supplyOptionCount = 6;

// The options share the group's inner height in one column, indented so that their right
// edges keep to the group's.
inline constexpr DesignRect supplyOptionRect(int index)
{
    const int top = 16, left = 4 + 10, right = 2, bottom = 4, optionHeight = 17;
    const int slot = (supplyGroupRect.height - top - bottom) / supplyOptionCount;
    return {supplyGroupRect.x + left, supplyGroupRect.y + top + index * slot + (slot - optionHeight) / 2,
            supplyGroupRect.width - left - right, optionHeight};
}

// Status panels, left to right, with their widths.
enum StatusPanel { portPanel = 0, linkPanel, powerPanel, voltagePanel, identityPanel, statusPanelCount };
inline constexpr int statusPanelWidths[statusPanelCount] = {50, 90, 65, 42, 50};
// What each panel is about: its tool tip, as the Linux window's panel descriptions.
inline constexpr const wchar_t* statusPanelMeanings[statusPanelCount] = {
    L"Serial port", L"Link to the relay", L"Cable supply", L"Voltage on pin 9", L"Cable identity"};

inline constexpr const wchar_t* windowTitle = L"USB <> Tarvo Rv60, rev 1.01";

}  // namespace winapp
