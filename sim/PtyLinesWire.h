#pragma once

// How the modem lines of a PtyPort are shared with the program under test: one 32-bit word
// in a small file that both map (MAP_SHARED) and change only with atomic operations. The
// program's preload (wine/pty_lines_preload.cpp) answers TIOCMGET from it and sets DTR and
// RTS in it; the port's thread puts the cable's DSR and CTS in and hands DTR and RTS on to
// the cable. Bits are the TIOCM_* ones, plus kHungUp.

#include <cstdint>

namespace sim::wire {

// Environment of the program under test: the shared word's file, and the pty whose
// descriptors the preload answers for.
constexpr const char* kLinesFileVariable = "TARVO_SIM_LINES_FILE";
constexpr const char* kPtyPathVariable = "TARVO_SIM_PTY";

// The cable was pulled out: every line request fails with EIO.
constexpr std::uint32_t kHungUp = 1u << 31;

}  // namespace sim::wire
