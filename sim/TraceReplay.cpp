#include "TraceReplay.h"

#include "TerminalSafe.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <vector>

namespace sim {

namespace {

// What a trace can hold. The cable's longest reply is 8 bytes and the program reads no more
// than it asks for: 64 leaves room for a reply with noise on the line, far below what the
// line holds. The program waits half a second for a reply: a reply traced later than
// 10 s after its command is no cable's. A trace line is an event with its short detail.
constexpr std::size_t kLongestReply = 64;
constexpr double kLongestReplyDelayMs = 10000;
constexpr std::size_t kLongestLine = 4096;
// How much of a line a refusal quotes.
constexpr std::size_t kExcerptLength = 60;

struct TraceLine {
    double ms = 0;
    std::string what;
    std::string detail;
};

// "19.3\tsend\t\"mI\"": time, event, detail. The time may carry a decimal comma (a
// program whose locale said so).
std::optional<TraceLine> splitLine(std::string line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();  // a trace from Windows
    const std::size_t firstTab = line.find('\t');
    const std::size_t secondTab = firstTab == std::string::npos ? firstTab : line.find('\t', firstTab + 1);
    if (secondTab == std::string::npos)
        return std::nullopt;
    std::string time = line.substr(0, firstTab);
    // Milliseconds as the trace writes them, "19.3" (or "19,3"): digits, a decimal mark and
    // digits. No sign, exponent, "inf" or "nan": every time read is finite.
    const std::size_t mark = time.find_first_of(".,");
    const auto digitsOnly = [](std::string_view digits) {
        return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    };
    const std::string_view whole = std::string_view(time).substr(0, mark);
    if (!digitsOnly(whole) || (mark != std::string::npos && !digitsOnly(std::string_view(time).substr(mark + 1))))
        return std::nullopt;
    if (mark != std::string::npos)
        time[mark] = '.';
    TraceLine parsed;
    const auto [end, error] = std::from_chars(time.data(), time.data() + time.size(), parsed.ms);
    if (error != std::errc() || end != time.data() + time.size() || !std::isfinite(parsed.ms))
        return std::nullopt;
    parsed.what = line.substr(firstTab + 1, secondTab - firstTab - 1);
    parsed.detail = line.substr(secondTab + 1);
    return parsed;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// " (8 of 8 bytes)" after a reply's bytes: how many the program read, of how many it wanted.
bool readCounts(std::string_view text, std::size_t& got, std::size_t& wanted)
{
    constexpr std::string_view open = " (", of = " of ", close = " bytes)";
    if (!text.starts_with(open) || !text.ends_with(close))
        return false;
    text = text.substr(open.size(), text.size() - open.size() - close.size());
    const std::size_t middle = text.find(of);
    if (middle == std::string_view::npos)
        return false;
    const auto number = [](std::string_view digits, std::size_t& value) {
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return !digits.empty() && error == std::errc() && end == digits.data() + digits.size();
    };
    return number(text.substr(0, middle), got) && number(text.substr(middle + of.size()), wanted);
}

// `ms` is finite and at most kLongestReplyDelayMs.
std::chrono::milliseconds roundedDown(double ms)
{
    return std::chrono::milliseconds(static_cast<long long>(std::floor(std::max(ms, 0.0))));
}

// The next line without its line feed, of at most `limit` bytes; false at the end of the
// trace, `tooLong` for a line that goes on (its first `limit` bytes are in `line`, the
// rest is skipped).
bool nextLine(std::istream& in, std::string& line, bool& tooLong)
{
    line.clear();
    tooLong = false;
    std::streambuf* buffer = in.rdbuf();
    for (int c = buffer->sbumpc(); ; c = buffer->sbumpc()) {
        if (c == std::char_traits<char>::eof())
            return !line.empty() || tooLong;
        if (c == '\n')
            return true;
        if (line.size() < kLongestLine)
            line += static_cast<char>(c);
        else
            tooLong = true;
    }
}

}  // namespace

std::optional<std::string> TraceReplay::untracedBytes(std::string_view quoted, std::size_t& end)
{
    if (quoted.empty() || quoted.front() != '"')
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 1; i < quoted.size(); ++i) {
        const char c = quoted[i];
        if (c == '"') {
            end = i + 1;
            return bytes;
        }
        if (c != '\\') {
            bytes += c;
            continue;
        }
        if (++i >= quoted.size())
            return std::nullopt;
        switch (quoted[i]) {
        case 'r': bytes += '\r'; break;
        case 'n': bytes += '\n'; break;
        case '"': bytes += '"'; break;
        case '\\': bytes += '\\'; break;
        case 'x': {
            const int high = i + 2 < quoted.size() ? hexDigit(quoted[i + 1]) : -1;
            const int low = high >= 0 ? hexDigit(quoted[i + 2]) : -1;
            if (low < 0)
                return std::nullopt;
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

TraceReplay::TraceReplay(std::istream& trace)
{
    // The command whose reply and DSR reading are being read, and when it was sent.
    struct Pending {
        std::string command;
        double sentMs = 0;
        TracedAnswer answer;
        bool replied = false;
    };
    std::optional<Pending> pending;
    TracedAnswer* lastAnswer = nullptr;  // a deque keeps its elements where they are
    const auto finish = [&] {
        if (pending) {
            lastAnswer = &m_answers[pending->command].emplace_back(pending->answer);
            ++m_held[pending->command];
            ++m_commandCount;
        }
        pending.reset();
    };

    std::string text;
    bool tooLong = false;
    for (int number = 1; nextLine(trace, text, tooLong); ++number) {
        const auto fail = [&](const std::string& why) {
            return TraceReplayError("line " + std::to_string(number) + ": " + why + ": " +
                                    text::terminalSafeExcerpt(text, kExcerptLength));
        };
        if (tooLong)
            throw fail("longer than " + std::to_string(kLongestLine) + " bytes");
        const std::optional<TraceLine> line = splitLine(text);
        if (!line) {
            if (text.empty() || text == "\r")
                continue;
            throw fail("not a trace line (time, tab, event, tab, detail)");
        }
        if (line->what == "send") {
            finish();
            std::size_t end = 0;
            const std::optional<std::string> command = untracedBytes(line->detail, end);
            if (!command || end != line->detail.size())
                throw fail("a command is a quoted text");
            pending = Pending{*command, line->ms, {}, false};
        } else if (line->what == "reply" && pending && !pending->replied) {
            std::size_t end = 0;
            const std::optional<std::string> bytes = untracedBytes(line->detail, end);
            std::size_t got = 0;
            std::size_t wanted = 0;
            if (!bytes || !readCounts(std::string_view(line->detail).substr(end), got, wanted))
                throw fail("a reply is a quoted text and its byte counts");
            if (bytes->size() > kLongestReply)
                throw fail("a reply of " + std::to_string(bytes->size()) + " bytes; a cable's has at most " +
                           std::to_string(kLongestReply));
            const double delayMs = line->ms - pending->sentMs;
            if (delayMs > kLongestReplyDelayMs)
                throw fail("a reply more than " + std::to_string(static_cast<long long>(kLongestReplyDelayMs)) +
                           " ms after its command; no cable's comes so late");
            pending->answer.bytes = *bytes;
            // A reply the program read in full came when its last byte did; one cut short
            // was read when the wait ran out, and its bytes had come before: at once.
            pending->answer.delay = got == wanted ? roundedDown(delayMs) : std::chrono::milliseconds(0);
            pending->replied = true;
        } else if (line->what == "line" && (line->detail == "DSR on" || line->detail == "DSR off")) {
            // The first reading shows the level DSR had all along before it; a later one,
            // the level since the command before it (a reading before the first command of
            // a later open: since the last command of the one before).
            const bool on = line->detail == "DSR on";
            if (!m_initialDsr)
                m_initialDsr = on;
            if (pending)
                pending->answer.dsrOn = on;
            else if (lastAnswer)
                lastAnswer->dsrOn = on;
        } else if (line->what == "open" || line->what == "close" || line->what == "open failed") {
            finish();
        }
    }
    finish();
    if (m_commandCount == 0)
        throw TraceReplayError("it holds no command sent to the cable (is it a trace written with --trace?)");
}

std::shared_ptr<TraceReplay> TraceReplay::fromFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw TraceReplayError("cannot read the trace " + text::terminalSafe(path));
    try {
        return std::make_shared<TraceReplay>(file);
    } catch (const TraceReplayError& error) {
        throw TraceReplayError("the trace " + text::terminalSafe(path) + " cannot be replayed: " + error.what());
    }
}

TraceReplay::Next TraceReplay::next(const std::string& command)
{
    std::lock_guard lock(m_mutex);
    const std::size_t number = ++m_asked[command];
    auto found = m_answers.find(command);
    if (found != m_answers.end() && !found->second.empty()) {
        Next next{found->second.front(), {}};
        found->second.pop_front();
        return next;
    }
    const std::size_t held = m_held[command];
    if (held == 0)
        return {std::nullopt, "the trace holds no \"" + command + "\""};
    return {std::nullopt, "the trace holds " + std::to_string(held) + " \"" + command + "\", this is number " +
                              std::to_string(number)};
}

}  // namespace sim
