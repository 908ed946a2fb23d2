// Starts the application on the display. Where Qt cannot open one (none set, or the one
// set cannot be reached), the program ends with one line that says so and how to get a
// display, instead of Qt's platform-plugin messages and abort.
#pragma once

#include <QApplication>

#include <memory>

namespace app {

std::unique_ptr<QApplication> startOnDisplay(int& argc, char** argv);

}  // namespace app
