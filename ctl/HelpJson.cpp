/*
 * Writes the help as one JSON object, made from the same records that the plain help lays out as
 * columns. writeHelpJson picks the commands, commandJson turns each into an object with the help
 * of optionsJson and statusesJson, and the program's own exit statuses go through statusesJson
 * too. The ordered JSON type keeps the keys in the order they are put in.
 */
#include "HelpJson.h"

#include "CommandHelp.h"
#include "HelpText.h"
#include "Outcome.h"

#include <nlohmann/json.hpp>

namespace ctl {

namespace {

using Json = nlohmann::ordered_json;

Json statusesJson(const std::vector<ExitStatusHelp>& statuses)
{
    // Starts as an array, so that no statuses give [] and not null.
    Json list = Json::array();
    for (const ExitStatusHelp& entry : statuses)
        list.push_back({{"status", entry.status}, {"means", unwrapped(entry.means)}});
    return list;
}

Json optionsJson(const std::vector<OptionHelp>& options)
{
    Json list = Json::array();
    // The short name is a char, which the JSON library would store as a number; it is made a
    // string first, so 'p' comes out as "-p". A 0, or an empty value, becomes null.
    for (const OptionHelp& option : options)
        list.push_back({{"option", option.name},
                        {"short", option.shortName ? Json(std::string("-").append(1, option.shortName)) : Json(nullptr)},
                        {"value", option.value.empty() ? Json(nullptr) : Json(option.value)},
                        {"means", unwrapped(option.means)}});
    return list;
}

Json commandJson(const CommandHelp& help)
{
    return {{"name", help.name},
            {"usage", "tarvo_k7_ctl " + std::string(help.usage)},
            {"description", unwrapped(help.description)},
            {"options", optionsJson(help.options)},
            {"exit_statuses", statusesJson(help.exitStatuses)}};
}

}  // namespace

void writeHelpJson(std::string_view topic, std::ostream& out)
{
    Json commands = Json::array();
    // A topic that matches no command leaves the array empty; the program's usage and exit
    // statuses are written all the same.
    for (const CommandHelp& help : commandHelps())
        if (topic.empty() || help.name == topic)
            commands.push_back(commandJson(help));
    Json object;
    object["command"] = "help";
    object["topic"] = topic.empty() ? Json(nullptr) : Json(topic);
    object["usage"] = kProgramUsage;
    object["commands"] = commands;
    object["exit_statuses"] = statusesJson(programExitStatuses());
    object["outcome"] = outcomeName(Outcome::Ready);
    object["exit_status"] = exitStatus(Outcome::Ready);
    object["error"] = nullptr;
    out << object.dump(2) << std::endl;
}

}  // namespace ctl
