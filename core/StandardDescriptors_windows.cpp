#include "StandardDescriptors.h"

namespace core {

// Windows opens a port, and every file, as a handle of its own, never under the number of
// a standard stream that is missing: there is nothing to take its place.
void openClosedStandardDescriptors() {}

}  // namespace core
