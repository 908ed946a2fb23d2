// The pause table as a QtTest suite uses it: one row per case, and the check of a row
// through the suite's own way of running an operation.
#pragma once

#include "CablePauses.h"

#include <QtTest>

#include <functional>
#include <vector>

namespace cable_pauses {

// Runs the case's operation once against a fresh simulated cable with the case's relay,
// and gives what the cable received during the operation itself.
using CaseRunner = std::function<void(const PauseCase&, std::vector<sim::ReceivedCommand>& received)>;

inline void addPauseCaseRows()
{
    QTest::addColumn<int>("pauseCase");
    const std::vector<PauseCase>& cases = pauseCases();
    for (std::size_t i = 0; i < cases.size(); ++i)
        QTest::newRow(cases[i].name) << int(i);
}

inline void checkPauseCase(const CaseRunner& runCase)
{
    QFETCH(int, pauseCase);
    const PauseCase& theCase = pauseCases().at(std::size_t(pauseCase));
    const std::string mismatch = pauseMismatch(
        [&] {
            std::vector<sim::ReceivedCommand> received;
            runCase(theCase, received);
            return received;
        },
        theCase.sequence);
    QVERIFY2(mismatch.empty(), mismatch.c_str());
}

}  // namespace cable_pauses
