// Modifier keys and mouse buttons held during a mouse press, plus the double-click mark.
#pragma once

#include <QFlags>

enum class MouseModifier : unsigned {
    Shift = 1u << 0,
    Alt = 1u << 1,
    Ctrl = 1u << 2,
    Left = 1u << 3,
    Right = 1u << 4,
    Middle = 1u << 5,
    Double = 1u << 6,
};
Q_DECLARE_FLAGS(MouseModifiers, MouseModifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(MouseModifiers)
