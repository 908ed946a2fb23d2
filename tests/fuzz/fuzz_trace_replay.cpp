// Fuzz target over the trace replay's reader (tarvo_k7_sim --replay): whatever a trace file
// holds, the reader either refuses it with a TraceReplayError whose message is short and
// safe for a terminal, or gives answers a cable could give: a reply of at most 64 bytes, a
// delay between 0 and 10 s, never more answers than commands read. The sanitizers see every
// conversion on the way (the times are floating point).
#include "TraceReplay.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

constexpr std::size_t kLongestMessage = 400;

void checkMessage(const std::string& message)
{
    if (message.size() > kLongestMessage)
        std::abort();
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            std::abort();
    }
}

void checkAnswers(sim::TraceReplay& replay)
{
    std::size_t answered = 0;
    for (int letter = 0; letter < 256; ++letter) {
        const std::string command = std::string("m") + static_cast<char>(letter);
        for (;;) {
            const sim::TraceReplay::Next next = replay.next(command);
            if (!next.answer) {
                if (next.missing.empty())
                    std::abort();
                break;
            }
            const sim::TracedAnswer& answer = *next.answer;
            if (answer.bytes.size() > 64 || answer.delay.count() < 0 || answer.delay.count() > 10000)
                std::abort();
            if (++answered > replay.commandCount())
                std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream trace(std::string(reinterpret_cast<const char*>(data), size));
    try {
        sim::TraceReplay replay(trace);
        checkAnswers(replay);
    } catch (const sim::TraceReplayError& error) {
        checkMessage(error.what());
    }
    return 0;
}
