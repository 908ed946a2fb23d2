// The line of the port list that the user last clicked, as the list shows it: empty before
// the first click. The window's model keeps the port itself.
#pragma once

#include "GuidanceTexts.h"
#include "PortEntry.h"
#include "WindowState.h"

#include <QString>

inline QString lastClickedLine(const window::WindowState& state)
{
    if (!state.lastClicked)
        return {};
    const std::optional<ports::PortEntry>& port = state.lastClicked->port;
    return QString::fromStdString(port ? ports::entryLine(*port) : std::string(core::selectPortPlaceholder));
}
