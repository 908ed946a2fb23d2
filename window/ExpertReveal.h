// The expert controls (the supply group, Reset and Store Default), hidden until the user
// asks for them: a Ctrl double click on the voltage panel, or the expert keys.
#pragma once

#include "ControlSurface.h"
#include "Session.h"

namespace window {

enum class RevealWay { mouse, keyboard };

// The user asked for the expert controls: the session reveals them and draws them (see
// showExpertControls); from the keyboard the focus then goes into the supply group.
void expertControlsAsked(Session& session, ControlSurface& surface, RevealWay way);

// Shows the design's expert controls and widens the window, frame included, so that the
// group and Store Default show whole.
void showExpertControls(ControlSurface& surface);

// Into the supply group, on the checked option or the first when none is, so that the keys
// that follow choose the supply and a screen reader says what appeared.
void focusIntoSupplyChoices(ControlSurface& surface);

}  // namespace window
