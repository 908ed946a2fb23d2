// Every bound handler runs through this guard: a failure raised inside becomes the
// default error box and the message loop goes on. No exception crosses a Qt frame.
#pragma once

#include <functional>

// Returns true when the handler ended normally, false when a failure was reported.
bool runGuarded(const std::function<void()>& handler);
