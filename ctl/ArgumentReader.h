// The words of a tarvo_k7_ctl command line, read from left to right: options (long, with
// their value as the next word or after "="; short, alone or in clusters such as "-jp NAME"),
// "--" ending the options, one command and supply's setting. What the words mean together
// (a command missing, --port with list, ...) is for the caller.
#pragma once

#include "Invocation.h"

#include <optional>
#include <string>
#include <vector>

namespace ctl {

enum class Question { None, Help, Version };

struct ArgumentsRead {
    Invocation invocation;         // command, port, json, probe and trace as read
    bool commandGiven = false;
    bool helpCommand = false;      // "help" stood where a command goes
    std::string helpTopic;         // the command whose own help is asked for ("help supply",
                                   // "supply --help"); empty: the whole help
    std::string commandWord;       // the command as written, for messages
    std::optional<std::string> setting;  // supply's setting, as written
    bool portGiven = false;
    Question question = Question::None;  // --help or --version, met before any problem
    std::string problem;           // the first thing wrong on the line, in the user's words
    std::string hint;              // what the user may have meant, for a usage error ("-p
                                   // took 'j' as the port; did you mean -jp ttyUSB0?")
};

// Reads every word, also after a problem, so that a --json further on still asks for the
// error as JSON; a question (--help, --version) ends the reading.
ArgumentsRead readArguments(const std::vector<std::string>& words);

// "list, status, ..., doctor, help" with `lastJoin` (", " or " or ") before the last one.
std::string commandNames(const std::string& lastJoin);

}  // namespace ctl
