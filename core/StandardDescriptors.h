// Descriptors 0, 1 and 2 as a program may find them: closed by its caller ("2>&-", some
// service managers and cron). The next file the program opens would then take the
// number, and every word written to standard error would go into it: onto the cable's
// line, for a serial port. One file per platform.
#pragma once

namespace core {

// Opens each of standard input, output and error that is closed on the null device, so
// that nothing opened later takes its number. Called first in main, before anything is
// opened. A program that cannot do it (no null device) ends here with status 127.
void openClosedStandardDescriptors();

}  // namespace core
