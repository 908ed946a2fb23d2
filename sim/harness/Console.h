#pragma once

// The harness's console: one command a line on standard input, to change
// the bench while the tool runs (plug, unplug, relay, proto, fault, hold,
// release, activate, status, help, quit).

#include "Bench.h"
#include "EventLog.h"
#include "WindowDriver.h"

#include <string>
#include <string_view>

namespace harness {

class Console {
public:
    Console(Bench& bench, WindowDriver& window, EventLog& log);

    // Runs one command line; false when it asks the harness to end.
    bool execute(std::string_view line);
    // Takes bytes from standard input and runs every complete line; false
    // once a line asked to end.
    bool feed(std::string_view bytes);

    static std::string help();

private:
    Bench& m_bench;
    WindowDriver& m_window;
    EventLog& m_log;
    std::string m_partial;
};

}  // namespace harness
