#include "Options.h"

#include <array>
#include <charconv>
#include <cctype>
#include <utility>

namespace harness {

namespace {

constexpr std::array<std::pair<std::string_view, sim::Relay>, 6> kRelays{{
    {"none", sim::Relay::None},
    {"phase1-own", sim::Relay::Phase1OwnSupply},
    {"phase2-own", sim::Relay::Phase2OwnSupply},
    {"phase1-unpowered", sim::Relay::Phase1Unpowered},
    {"phase2-unpowered", sim::Relay::Phase2Unpowered},
    {"short", sim::Relay::ShortCircuit},
}};

constexpr std::array<std::pair<std::string_view, sim::Supply>, 6> kSupplies{{
    {"off", sim::Supply::Off},
    {"4.5", sim::Supply::V4_5},
    {"5.2", sim::Supply::V5_2},
    {"5.5", sim::Supply::V5_5},
    {"8", sim::Supply::V8},
    {"10.4", sim::Supply::V10_4},
}};

template <class Value, std::size_t count>
std::optional<Value> valueNamed(const std::array<std::pair<std::string_view, Value>, count>& table,
                                std::string_view word)
{
    for (const auto& [name, value] : table)
        if (name == word)
            return value;
    return std::nullopt;
}

template <class Value, std::size_t count>
std::string namesOf(const std::array<std::pair<std::string_view, Value>, count>& table)
{
    std::string words;
    for (const auto& entry : table) {
        if (!words.empty())
            words += '|';
        words += entry.first;
    }
    return words;
}

std::size_t parseCount(std::string_view text, std::string_view what)
{
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw UsageError(std::string(what) + " needs a whole number, not '" + std::string(text) + "'");
    return value;
}

// The cable's usual reply to "m<letter>" with its first character changed, so
// that it keeps its length and only its content is wrong.
std::string garbledReply(char letter)
{
    sim::SimulatedCable fresh;
    const std::vector<sim::Reply> replies = fresh.receive(std::string("m") + letter);
    if (replies.empty() || replies.front().bytes.empty())
        throw UsageError(std::string("garble: m") + letter + " has no reply to garble");
    std::string text = replies.front().bytes;
    text[0] = '#';
    return text;
}

std::string nextValue(int argc, char** argv, int& index)
{
    if (index + 1 >= argc)
        throw UsageError(std::string(argv[index]) + " needs a value");
    return argv[++index];
}

}  // namespace

std::optional<sim::Relay> parseRelay(std::string_view word)
{
    return valueNamed(kRelays, word);
}

std::optional<sim::Supply> parseSupply(std::string_view word)
{
    return valueNamed(kSupplies, word);
}

std::string supplyWords()
{
    return namesOf(kSupplies);
}

std::string relayName(sim::Relay relay)
{
    for (const auto& [name, value] : kRelays)
        if (value == relay)
            return std::string(name);
    return "?";
}

std::string relayWords()
{
    return namesOf(kRelays);
}

NamedFault parseFault(std::string_view text)
{
    const auto firstColon = text.find(':');
    if (firstColon != 1 || !std::isalnum(static_cast<unsigned char>(text[0])))
        throw UsageError("a fault reads LETTER:KIND[:N] (e.g. U:truncate:3), not '" + std::string(text) + "'");
    NamedFault named;
    named.letter = text[0];
    named.text = std::string(text);
    std::string_view kind = text.substr(2);
    std::string_view argument;
    if (const auto colon = kind.find(':'); colon != std::string_view::npos) {
        argument = kind.substr(colon + 1);
        kind = kind.substr(0, colon);
    }
    const bool takesNumber = kind == "truncate" || kind == "late" || kind == "unplug";
    if (takesNumber && argument.empty())
        throw UsageError(std::string(kind) + " needs a number: " + std::string(kind) + ":N");
    if (!takesNumber && !argument.empty())
        throw UsageError(std::string(kind) + " takes no number");

    if (kind == "silence")
        named.fault = sim::Fault::silence();
    else if (kind == "truncate")
        named.fault = sim::Fault::truncate(parseCount(argument, "truncate"));
    else if (kind == "garble")
        named.fault = sim::Fault::replace(garbledReply(named.letter));
    else if (kind == "extra")
        named.fault = sim::Fault::append("#\r");
    else if (kind == "late")
        named.fault = sim::Fault::late(std::chrono::milliseconds(parseCount(argument, "late")));
    else if (kind == "unplug")
        named.fault = sim::Fault::unplugAfter(parseCount(argument, "unplug"));
    else
        throw UsageError("unknown fault '" + std::string(kind) +
                         "' (silence, truncate:N, garble, extra, late:MS, unplug:N)");
    return named;
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--app") {
            options.appPath = nextValue(argc, argv, i);
        } else if (arg == "--relay") {
            const std::string word = nextValue(argc, argv, i);
            const auto relay = parseRelay(word);
            if (!relay)
                throw UsageError("--relay takes " + relayWords() + ", not '" + word + "'");
            options.relay = *relay;
        } else if (arg == "--stored-default") {
            const std::string word = nextValue(argc, argv, i);
            const auto setting = parseSupply(word);
            if (!setting)
                throw UsageError("--stored-default takes " + supplyWords() + ", not '" + word + "'");
            options.storedDefault = *setting;
        } else if (arg == "--prototype") {
            options.prototype = true;
        } else if (arg == "--no-pacing") {
            options.pacing = false;
        } else if (arg == "--fault") {
            options.faults.push_back(parseFault(nextValue(argc, argv, i)));
        } else if (arg == "--replay") {
            options.replay = nextValue(argc, argv, i);
        } else if (arg == "--trace") {
            options.trace = nextValue(argc, argv, i);
        } else if (arg == "--screenshot") {
            options.screenshot = nextValue(argc, argv, i);
        } else if (arg == "--activate") {
            options.activate = true;
        } else if (arg == "--expert") {
            options.expert = true;
        } else if (arg == "--exit-after-screenshot") {
            options.exitAfterScreenshot = true;
        } else if (arg == "--log") {
            options.logFile = nextValue(argc, argv, i);
        } else if (arg == "--no-console") {
            options.console = false;
        } else if (arg == "--ctl") {
            options.ctlArguments = std::vector<std::string>(argv + i + 1, argv + argc);
            break;
        } else {
            throw UsageError("unknown option '" + std::string(arg) + "'");
        }
    }
    if (options.exitAfterScreenshot && options.screenshot.empty())
        throw UsageError("--exit-after-screenshot needs --screenshot FILE");
    if (!options.replay.empty() && (!options.faults.empty() || options.prototype))
        throw UsageError("--replay answers as the traced cable did: no --fault or --prototype with it");
    if (options.ctlArguments && (options.activate || options.expert || !options.screenshot.empty()))
        throw UsageError("--activate, --expert and --screenshot work the window, not --ctl");
    return options;
}

std::string usage()
{
    return "usage: tarvo_k7_sim [options]\n"
           "Starts tarvo_k7_power against a simulated TARVO K7 cable on /dev/ttyUSB0\n"
           "(beside a built-in ttyS0), with no hardware and no real port involved.\n"
           "\n"
           "  --app PATH              the tool to start, or with --ctl the command-line program\n"
           "                          (default: found next to this program)\n"
           "  --relay KIND            what hangs on the cable: " + relayWords() + "\n"
           "                          (default phase2-unpowered)\n"
           "  --stored-default VOLTS  the power-up default the cable has stored: " + supplyWords() + "\n"
           "                          (default off); the reset mR brings it back. The cable starts\n"
           "                          with its supply off, as after a switch-off since it came up;\n"
           "                          plugged in again it comes up at its default\n"
           "  --prototype             prototype firmware: no reply to mV\n"
           "  --no-pacing             replies at once instead of at 300 baud\n"
           "  --fault LETTER:KIND[:N] change the replies to m<LETTER>: silence, truncate:N,\n"
           "                          garble, extra, late:MS, unplug:N (may be repeated)\n"
           "  --replay TRACE          answer as the cable of a trace written with --trace did:\n"
           "                          each command gets the traced reply, its delay and DSR,\n"
           "                          in order; a command the trace does not hold (or holds\n"
           "                          fewer of) is reported and answered with silence\n"
           "  --trace FILE            the window (or with --ctl the command-line program) writes\n"
           "                          its trace of the line to FILE, as its own --trace does\n"
           "  --activate              click Activate once the window is up\n"
           "  --expert                then show the expert controls (their keys, Ctrl+Shift+V)\n"
           "  --screenshot FILE       save the window (after Activate and 1.5 s of quiet on the line)\n"
           "  --exit-after-screenshot end once the screenshot is saved\n"
           "  --log FILE              write the cable's log there instead of to standard output\n"
           "  --no-console            ignore standard input (for runs in the background)\n"
           "  --ctl ARGUMENTS...      run tarvo_k7_ctl with the arguments that follow instead\n"
           "                          of the window (e.g. --ctl status); the cable's log goes\n"
           "                          to standard error unless --log names a file, and the\n"
           "                          harness ends with tarvo_k7_ctl's exit status\n"
           "\n"
           "While it runs, type help for the console commands. It ends when the tool's\n"
           "window closes, on quit, or at the end of standard input (with\n"
           "--exit-after-screenshot: once the screenshot is saved). It never leaves the\n"
           "tool running.\n";
}

}  // namespace harness
