// Random faults on the simulated cable's line, drawn for a schedule and said in words, so
// that a failure tells which faults the cable met. Only faults that a cable's line can make
// of a reply (none forges a valid one), and a supply command the cable does not take.
// The seed is fixed; TARVO_FAULT_SEED chooses another.
#pragma once

#include "SimulatedCable.h"

#include <QString>

#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace faultschedule {

struct Step {
    char letter;  // the command the fault meets: "m<letter>"
    sim::Fault fault;
    int times;
    int skip;
    QString words;
};

inline unsigned seed(unsigned fixed)
{
    const char* text = std::getenv("TARVO_FAULT_SEED");
    return text ? unsigned(std::strtoul(text, nullptr, 10)) : fixed;
}

inline int pick(std::mt19937& random, int count)
{
    return int(std::uniform_int_distribution<int>(0, count - 1)(random));
}

// One to three faults, one a letter (the cable keeps the latest); `own`, the letter of the
// command under test, meets a fault as often as all the others together. Each fault's words
// go onto `words`.
inline std::vector<Step> drawFaults(std::mt19937& random, std::optional<char> own, QString& words)
{
    static const std::string letters = "IVAU045689RE";
    std::vector<Step> steps;
    std::string used;
    for (int count = 1 + pick(random, 3); count > 0; --count) {
        const char letter = own && pick(random, 2) ? *own : letters[std::size_t(pick(random, int(letters.size())))];
        if (used.find(letter) != std::string::npos)
            continue;
        used += letter;
        Step step{letter, sim::Fault::silence(), 1 + pick(random, 2), pick(random, 3), {}};
        switch (pick(random, 6)) {
        case 0: step.words = "muted"; break;
        case 1: {
            const std::string garbage = std::string(std::size_t(1 + pick(random, 8)), '?').replace(0, 1, "#");
            step.fault = sim::Fault::replace(garbage);
            step.words = "garbled to " + QString::fromStdString(garbage);
            break;
        }
        case 2: {
            const int keep = pick(random, 6);
            step.fault = sim::Fault::truncate(std::size_t(keep));
            step.words = QString("cut to %1 bytes").arg(keep);
            break;
        }
        case 3: {
            const int by = std::array<int, 3>{100, 400, 700}[std::size_t(pick(random, 3))];
            step.fault = sim::Fault::late(std::chrono::milliseconds(by));
            step.words = QString("%1 ms late").arg(by);
            break;
        }
        case 4:
            step.fault = sim::Fault::append(pick(random, 2) ? "#" : "#\r");
            step.words = "stray bytes after it";
            break;
        default:
            step.fault = sim::Fault::notTaken();
            step.words = "not taken";
            break;
        }
        words += QString("; m%1 %2 (%3 times after %4)").arg(letter).arg(step.words).arg(step.times).arg(step.skip);
        steps.push_back(step);
    }
    return steps;
}

inline void inject(sim::SimulatedCable& cable, const std::vector<Step>& steps)
{
    for (const Step& step : steps)
        cable.injectFault(step.letter, step.fault, step.times, step.skip);
}

}  // namespace faultschedule
