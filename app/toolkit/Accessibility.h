// The roles that assistive technology (AT-SPI on Linux) cannot learn from Qt for the
// toolkit's widgets. Texts need nothing here: a label with no accessible name set in code
// is read by its text, and Qt announces each new text as a name change.
#pragma once

// Registers the accessible interfaces of the toolkit's widgets; safe to call repeatedly.
void installToolkitAccessibility();
