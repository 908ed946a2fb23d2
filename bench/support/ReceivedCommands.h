// What the cable received in a benchmark's run: the commands for the floor and the table,
// and when each arrived, for BENCH_TRACE.
#pragma once

#include "SimulatedCable.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct ReceivedCommands {
    std::vector<std::string> texts;  // in order of arrival
    std::string line;                // "mI mV m9 ", as the table shows them
};

inline ReceivedCommands commandsOf(const std::vector<sim::ReceivedCommand>& received)
{
    ReceivedCommands commands;
    for (const sim::ReceivedCommand& command : received) {
        commands.texts.push_back(command.text);
        commands.line += command.text + ' ';
    }
    return commands;
}

inline double msBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// " mI 67 mV 150": each command and its arrival in ms after `since`.
inline std::string arrivalTimes(const std::vector<sim::ReceivedCommand>& received,
                                std::chrono::steady_clock::time_point since)
{
    std::string text;
    char arrival[64];
    for (const sim::ReceivedCommand& command : received) {
        std::snprintf(arrival, sizeof arrival, " %s %.0f", command.text.c_str(), msBetween(since, command.time));
        text += arrival;
    }
    return text;
}

}  // namespace bench
