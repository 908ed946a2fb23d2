#include "Console.h"

#include <sstream>
#include <vector>

namespace harness {

namespace {

std::vector<std::string> words(std::string_view line)
{
    std::istringstream stream{std::string(line)};
    std::vector<std::string> result;
    for (std::string word; stream >> word;)
        result.push_back(word);
    return result;
}

}  // namespace

Console::Console(Bench& bench, WindowDriver& window, EventLog& log)
    : m_bench(bench), m_window(window), m_log(log)
{
}

std::string Console::help()
{
    return "commands:\n"
           "  plug               plug the cable in (again), on a new /dev/ttyUSB<n>\n"
           "  unplug             pull the cable out\n"
           "  relay KIND         " + relayWords() + "\n"
           "  proto on|off       prototype firmware (no reply to mV) or the released one\n"
           "  default VOLTS      the cable's stored power-up default (" + supplyWords() + "):\n"
           "                     the reset mR brings it back\n"
           "  fault LETTER:KIND[:N]   silence, truncate:N, garble, extra, late:MS, unplug:N\n"
           "  fault clear        remove every fault\n"
           "  hold [PORT]        hold the port (default: the cable's) open as another program,\n"
           "                     as the relay's serial software does once it has power\n"
           "  release [PORT]     let it go again\n"
           "  activate           click Activate in the tool's window\n"
           "  expert             show the expert controls (Ctrl+Shift+V in the window)\n"
           "  status             the cable, its supply and its lines now\n"
           "  help               this list\n"
           "  quit               end the tool and the harness";
}

bool Console::execute(std::string_view line)
{
    const std::vector<std::string> args = words(line);
    if (args.empty())
        return true;
    const std::string& command = args[0];
    const std::string argument = args.size() > 1 ? args[1] : std::string();
    std::string answer;  // what the user asked to know
    std::string change;  // what changed on the bench, for the log too
    try {
        if (command == "quit" || command == "exit") {
            return false;
        } else if (command == "plug") {
            change = m_bench.plug();
        } else if (command == "unplug") {
            change = m_bench.unplug();
        } else if (command == "relay") {
            const auto relay = parseRelay(argument);
            if (relay)
                change = m_bench.setRelay(*relay);
            else
                answer = "relay takes " + relayWords();
        } else if (command == "proto" && (argument == "on" || argument == "off")) {
            change = m_bench.setPrototype(argument == "on");
        } else if (command == "default") {
            const auto setting = parseSupply(argument);
            if (setting)
                change = m_bench.setStoredDefault(*setting);
            else
                answer = "default takes " + supplyWords();
        } else if (command == "fault" && argument == "clear") {
            change = m_bench.clearFaults();
        } else if (command == "fault" && !argument.empty()) {
            change = m_bench.addFault(parseFault(argument));
        } else if (command == "hold") {
            change = m_bench.hold(argument);
        } else if (command == "release") {
            change = m_bench.release(argument);
        } else if (command == "activate") {
            m_window.activate();
            answer = "clicking Activate";
        } else if (command == "expert") {
            m_window.revealExpertControls();
            answer = "pressing the expert keys";
        } else if (command == "status") {
            answer = m_bench.status();
        } else if (command == "help" || command == "?") {
            answer = help();
        } else {
            answer = "what? '" + std::string(line) + "' (help lists the commands)";
        }
    } catch (const std::exception& error) {
        answer = error.what();
    }
    if (!change.empty())
        m_log.event(change);
    else
        m_log.say(answer);
    return true;
}

bool Console::feed(std::string_view bytes)
{
    m_partial.append(bytes);
    for (auto end = m_partial.find('\n'); end != std::string::npos; end = m_partial.find('\n')) {
        const std::string line = m_partial.substr(0, end);
        m_partial.erase(0, end + 1);
        if (!execute(line))
            return false;
    }
    return true;
}

}  // namespace harness
