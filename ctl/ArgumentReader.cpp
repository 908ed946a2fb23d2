// Read by hand so that every usage error names what the user wrote. CLI11 (Debian 12's
// libcli11-dev 2.1.2, tried in full against the command-line suite) cannot: it takes "-jx"
// apart into "-j" and a new word "-x", so the unknown letter is reported without the word it
// stood in, and its ArgumentMismatch names an option by its long name ("--port: 1 required
// TEXT missing" for "-jp"). Its errors carry only that English sentence, not the argument.
// Left to itself it also takes the next word as a value whatever it is ("--port --json" opens
// a port named --json) and lets a flag take "=yes".
#include "ArgumentReader.h"

#include <optional>
#include <string_view>

namespace ctl {

namespace {

constexpr std::string_view kHelpCommand = "help";

// The command a word names, if any ("help" is none: it runs nothing).
std::optional<Command> commandNamed(std::string_view word)
{
    for (const Command command : allCommands)
        if (commandName(command) == word)
            return command;
    return std::nullopt;
}

// "/?" and "-?", how Windows programs are asked for their help: the same as --help there.
bool asksForHelpTheWindowsWay([[maybe_unused]] std::string_view word)
{
#ifdef _WIN32
    return word == "/?" || word == "-?";
#else
    return false;
#endif
}

bool isCommandWord(std::string_view word)
{
    return word == kHelpCommand || commandNamed(word);
}

// append(), not a literal + a temporary: MinGW's GCC 12 at -O3 takes the latter for an
// overlapping copy (-Wrestrict), and the Windows build treats warnings as errors.
std::string quoted(std::string_view text)
{
    return std::string("'").append(text).append("'");
}

class Reader {
public:
    explicit Reader(const std::vector<std::string>& words) : m_words(words) {}

    ArgumentsRead read()
    {
        bool optionsEnded = false;
        for (m_at = 0; m_at < m_words.size() && m_read.question == Question::None; ++m_at) {
            const std::string& word = m_words[m_at];
            if (!optionsEnded && asksForHelpTheWindowsWay(word))
                ask(Question::Help);
            else if (optionsEnded || word.size() < 2 || word[0] != '-')
                takePositional(word);
            else if (word == "--")
                optionsEnded = true;
            else if (word[1] == '-')
                takeLongOption(word);
            else
                takeShortOptions(word);
        }
        return std::move(m_read);
    }

private:
    void takeLongOption(const std::string& word)
    {
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        std::optional<std::string> attached;
        if (equals != std::string::npos)
            attached = word.substr(equals + 1);

        if (name == "--port" || name == "--trace") {
            const bool port = name == "--port";
            const std::optional<std::string> value = attached ? attached : nextValue(name, port);
            if (value)
                port ? takePort(*value) : takeTrace(*value);
            return;
        }
        const bool flag = name == "--json" || name == "--probe" || name == "--help" || name == "--version";
        if (!flag)
            return complain(unknownOption(name));
        if (attached)
            return complain(name + " takes no value");
        if (name == "--json")
            m_read.invocation.json = true;
        else if (name == "--probe")
            m_read.invocation.probe = true;
        else
            ask(name == "--help" ? Question::Help : Question::Version);
    }

    // "-j", "-p NAME", "-pNAME", "-jp NAME": a p takes the rest of the word as its value,
    // or the next word when nothing follows it.
    void takeShortOptions(const std::string& word)
    {
        for (std::size_t at = 1; at < word.size(); ++at) {
            const char letter = word[at];
            if (letter == 'j') {
                m_read.invocation.json = true;
            } else if (letter == 'h' || letter == 'V') {
                ask(letter == 'h' ? Question::Help : Question::Version);
            } else if (letter == 'p') {
                const std::optional<std::string> value =
                    at + 1 < word.size() ? std::optional(word.substr(at + 1)) : nextValue("-p", true);
                if (value)
                    takePort(*value);
                return;
            } else {
                complain(unknownOption(std::string("-") + letter, word));
            }
        }
    }

    // The word after an option that needs one. A word that starts with a dash is the next
    // option, not the value ("--port --json": the port name was forgotten).
    std::optional<std::string> nextValue(const std::string& option, bool port)
    {
        const bool present = m_at + 1 < m_words.size();
        if (!present || (m_words[m_at + 1].size() > 1 && m_words[m_at + 1][0] == '-')) {
            complain(option + (port ? " needs a port name" : " needs a file name"));
            return std::nullopt;
        }
        return m_words[++m_at];
    }

    void takePort(const std::string& name)
    {
        if (m_read.portGiven)
            complain("--port is given twice: " + quoted(m_read.invocation.port) + ", then " + quoted(name));
        m_read.portGiven = true;
        m_read.invocation.port = name;
    }

    void takeTrace(const std::string& file)
    {
        if (file.empty())
            complain("--trace needs a file name");
        else if (!m_read.invocation.trace.empty())
            complain("--trace is given twice: " + quoted(m_read.invocation.trace) + ", then " + quoted(file));
        m_read.invocation.trace = file;
    }

    void takePositional(const std::string& word)
    {
        if (!m_read.commandGiven && m_read.problem.empty())
            return takeCommand(word);
        if (!m_read.commandGiven)
            return;  // after an unknown command, the rest cannot be judged
        if (m_read.invocation.command == Command::Supply && !m_read.helpCommand && !m_read.setting) {
            m_read.setting = word;
            return;
        }
        if (m_read.helpCommand && isCommandWord(word) && m_read.helpTopic.empty()) {
            m_read.helpTopic = word;  // "help supply": supply's own help
            return;
        }
        if (isCommandWord(word)) {
            const std::string& first = m_read.helpTopic.empty() ? m_read.commandWord : m_read.helpTopic;
            return complain("one command at a time: " + quoted(first) + " and " + quoted(word) + " were given");
        }
        if (m_read.invocation.command == Command::Supply && !m_read.helpCommand)
            return complain("'supply' takes one setting; " + quoted(word) + " is one too many");
        if (m_read.helpCommand && m_read.helpTopic.empty())
            return complain(unknownCommand(word));  // "help frob": a command was meant
        complain(quoted(m_read.commandWord) + " takes no argument, not " + quoted(word));
    }

    void takeCommand(const std::string& word)
    {
        m_read.commandWord = word;
        if (word == kHelpCommand) {
            m_read.commandGiven = m_read.helpCommand = true;
            return;
        }
        if (const std::optional<Command> command = commandNamed(word)) {
            m_read.commandGiven = true;
            m_read.invocation.command = *command;
            return;
        }
        complain(unknownCommand(word));
    }

    static std::string unknownCommand(const std::string& word)
    {
        return "unknown command " + quoted(word) + "; commands: " + commandNames(", ");
    }

    // `word`: the cluster the option stood in, when it is more than the option.
    static std::string unknownOption(const std::string& option, const std::string& word = {})
    {
        const std::string where = word.size() > option.size() ? " in " + quoted(word) : "";
        return "unknown option " + quoted(option) + where +
               "; options: --port NAME, --json, --trace FILE, --help, --version, and doctor's --probe";
    }

    void complain(const std::string& what)
    {
        if (m_read.problem.empty())
            m_read.problem = what;
    }

    // A question is answered only on a line right so far: "--frob --help" is a mistake.
    // "supply --help" asks for the help of the command given so far.
    void ask(Question question)
    {
        if (!m_read.problem.empty())
            return;
        m_read.question = question;
        if (question == Question::Help && m_read.commandGiven && m_read.helpTopic.empty())
            m_read.helpTopic = m_read.commandWord;
    }

    const std::vector<std::string>& m_words;
    std::size_t m_at = 0;
    ArgumentsRead m_read;
};

}  // namespace

ArgumentsRead readArguments(const std::vector<std::string>& words)
{
    return Reader(words).read();
}

std::string commandNames(const std::string& lastJoin)
{
    std::string names;
    for (const Command command : allCommands)
        names.append(commandName(command)).append(", ");
    names.replace(names.size() - 2, 2, lastJoin);
    return names.append(kHelpCommand);
}

}  // namespace ctl
