// The last stand of the promise that the tool never leaves a supply on without saying so:
// when the toolkit itself ends the program (Qt calls exit() once the X server went away,
// "The X11 connection broke"; a Wayland compositor that dies does the same), neither the
// close check nor any event runs, but atexit handlers do. The handler switches off what the
// close check would have, once, and only for a program that did not end the ordinary way.
#pragma once

namespace app {

class MainWindow;

namespace exit_switch_off {

// From now on an exit() switches off the supplies `window`'s close check would. Call it once
// the application object exists, so that what Qt tears down at exit goes after the handler.
void arm(MainWindow& window);
// The program ends the ordinary way (its close check ran, or the user closed anyway).
void disarm();

}  // namespace exit_switch_off

}  // namespace app
