#pragma once

// What a traced cable answered, read back from a trace that tarvo_k7_ctl or the window
// wrote with --trace FILE, so that a simulated cable can answer the same way: for each
// command, in the order they were sent, the bytes the program read after it, how long
// after the command they came, and the DSR level the program read before its next command.
// Traces of the Linux and the Windows build alike (CR LF line ends, either decimal mark).

#include <chrono>
#include <cstddef>
#include <deque>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sim {

// A trace that cannot be replayed; what() says why (and on which line).
class TraceReplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TracedAnswer {
    std::string bytes;                   // may be empty: the command got no reply
    std::chrono::milliseconds delay{0};  // from the command to the reply's last byte
    std::optional<bool> dsrOn;           // the DSR level the program read after it, if it did
};

class TraceReplay {
public:
    // Reads a whole trace; raises TraceReplayError for a line it cannot read or a trace
    // that holds no command.
    explicit TraceReplay(std::istream& trace);
    static std::shared_ptr<TraceReplay> fromFile(const std::string& path);

    struct Next {
        std::optional<TracedAnswer> answer;
        std::string missing;  // without an answer: why ("the trace holds no \"m9\"")
    };
    // The next traced answer to `command`. Safe to use from several threads.
    Next next(const std::string& command);

    // DSR as the program first read it (before the cable's first answer).
    std::optional<bool> initialDsr() const { return m_initialDsr; }
    std::size_t commandCount() const { return m_commandCount; }

    // `quoted` as traceBytes() writes it ("\"USBRV60\\r\""), back to the bytes; `end` is
    // set past the closing quote. nullopt when it is not such a text.
    static std::optional<std::string> untracedBytes(std::string_view quoted, std::size_t& end);

private:
    std::mutex m_mutex;
    std::map<std::string, std::deque<TracedAnswer>> m_answers;
    std::map<std::string, std::size_t> m_held;   // how many of each command the trace holds
    std::map<std::string, std::size_t> m_asked;  // how many of each were asked for so far
    std::optional<bool> m_initialDsr;
    std::size_t m_commandCount = 0;
};

}  // namespace sim
