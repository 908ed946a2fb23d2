// The main window's design, once for both windows: where every control sits, what it says,
// its tool tip, the Tab order, the status panels and the width the expert controls need.
// Pixels at 96 dpi in the client area (a supply option's: in its group). The Qt window
// (app/) and the Windows window (winapp/) lay themselves out from it; each scales it to its
// screen and lets a control grow where its font runs a caption wider than the design's.
#pragma once

#include "ProgramIdentity.h"
#include "SupplyTable.h"

#include <array>
#include <cstddef>

namespace window::design {

struct Rect {
    int x, y, width, height;
    constexpr int bottom() const { return y + height; }  // the first pixel below
};

inline constexpr int dpi = 96;
inline constexpr const char* title = TARVO_WINDOW_TITLE;
inline constexpr int clientWidth = 380;
inline constexpr int clientHeight = 265;
inline constexpr int statusBarHeight = 19;
// The whole window, frame included, once the expert controls show: the supply group and
// Store Default whole, with a margin beyond the group's right edge.
inline constexpr int expertOuterWidth = 431;
// The design's font; the Windows window takes the system's message font instead.
inline constexpr const char* fontFamily = "MS Sans Serif";
inline constexpr int fontPixelHeight = 11;

enum class Control {
    storeDefault,
    activate,
    reset,
    exit,
    supplyGroup,
    portListLabel,
    portList,
    powerOff,
    guidance,
    statusBar,
};

struct ControlDesign {
    Control control;
    Rect rect;
    const char* text;     // the caption, "&" before its accelerator; nullptr: none
    const char* toolTip;  // nullptr: none
    bool expert;          // hidden until the expert controls are revealed
    bool tabStop;         // the Tab key stops on it (when it is shown and enabled)
};

// In the Tab order. The label, which takes no focus, comes right before the list it names;
// the status bar takes no focus either.
inline constexpr std::array<ControlDesign, 10> controls = {{
    {Control::storeDefault, {329, 200, 75, 25}, "&Store Default",
     "Store current power supply setting in EEPROM as default at power up", true, true},
    {Control::activate, {140, 160, 73, 25}, "&Activate", "Refresh the screen", false, true},
    {Control::reset, {38, 200, 75, 25}, "&Reset", "Perform a small shortcircuit on power supply to reset", true, true},
    {Control::exit, {234, 200, 73, 25}, "&Exit", nullptr, false, true},
    {Control::supplyGroup, {330, 5, 71, 175}, "PS on pin 9", "Activate power supply", true, true},
    {Control::portListLabel, {56, 8, 97, 13}, "Available COM port :", nullptr, false, false},
    {Control::portList, {48, 26, 265, 73}, nullptr, nullptr, false, true},
    {Control::powerOff, {140, 200, 73, 25}, "&Power OFF", nullptr, false, true},
    {Control::guidance, {40, 104, 281, 49}, nullptr, nullptr, false, true},
    {Control::statusBar, {0, clientHeight - statusBarHeight, clientWidth, statusBarHeight}, nullptr, nullptr, false, false},
}};

constexpr const ControlDesign& of(Control control)
{
    for (const ControlDesign& design : controls) {
        if (design.control == control)
            return design;
    }
    return controls[0];  // every control is in the table
}

// The guidance text takes the free room down to Activate, less a small gap, so that the
// longest guidance wraps into whole lines.
inline constexpr int guidanceGapAboveActivate = 2;
constexpr Rect guidanceRoom()
{
    const Rect text = of(Control::guidance).rect;
    return {text.x, text.y, text.width, of(Control::activate).rect.y - guidanceGapAboveActivate - text.y};
}

// The guidance shows this many whole lines of its font: its longest texts wrap into them.
inline constexpr int guidanceLines = 4;

// All the room the guidance text may take where the window's font runs wider than the
// design's (the Windows window's message font): between the port list and Activate, from
// near the window's left edge to the supply group, clear of both by the same gap.
inline constexpr int guidanceEdgeMargin = 8;
constexpr Rect guidanceWidestRoom()
{
    const int top = of(Control::portList).rect.bottom() + guidanceGapAboveActivate;
    return {guidanceEdgeMargin, top, of(Control::supplyGroup).rect.x - guidanceGapAboveActivate - guidanceEdgeMargin,
            of(Control::activate).rect.y - guidanceGapAboveActivate - top};
}

// The supply options share the group's inner height in one column, indented so that their
// right edges keep to the group's and a caption such as "10.4V" has room.
inline constexpr int supplyOptionCount = core::supplyChoiceCount;  // one per supply setting
constexpr Rect supplyOptionRect(int index)
{
    const Rect group = of(Control::supplyGroup).rect;
    const int top = 16, left = 4 + 10, right = 2, bottom = 4, optionHeight = 17;
    const int slot = (group.height - top - bottom) / supplyOptionCount;
    return {left, top + index * slot + (slot - optionHeight) / 2, group.width - left - right, optionHeight};
}

// The status panels, left to right: the width each is designed with (the last one always
// runs on to the window's right edge), the text it shows in the design, and what it is
// about (its tool tip, and its description to assistive technology).
inline constexpr std::size_t statusPanelCount = 5;
enum StatusPanel { portPanel = 0, linkPanel, powerPanel, voltagePanel, identityPanel };
inline constexpr std::array<int, statusPanelCount> statusPanelWidths = {50, 90, 65, 42, 50};
inline constexpr std::array<const char*, statusPanelCount> statusPanelDesignTexts = {
    "COM123", " NOT Connected", " Power OFF", " 10.4V", ""};
inline constexpr std::array<const char*, statusPanelCount> statusPanelMeanings = {
    "Serial port", "Link to the relay", "Cable supply", "Voltage on pin 9", "Cable identity"};

}  // namespace window::design
