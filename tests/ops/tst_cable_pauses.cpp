// Every fixed pause of the window's cable operations, as the simulated cable sees it: the
// time between the arrival of a supply command and of the next command.
#include "CablePauseChecks.h"
#include "CableRig.h"

#include <QtTest>

using cable_pauses::Operation;
using cable_pauses::PauseCase;

namespace {

// Runs the case's operation as the user would, with a fresh window and cable: Activate on
// the listed cable; a supply operation on a cable that Activate has identified, with the
// expert controls shown. `received` gets the operation's own commands.
void runByTheWindow(const PauseCase& pauseCase, std::vector<sim::ReceivedCommand>& received)
{
    CableRig rig;
    rig.cable().setRelay(pauseCase.relay);
    rig.showWindow();
    if (pauseCase.operation != Operation::Activate) {
        rig.activate();
        QVERIFY(rig.window->model().state().detected);
        rig.revealExpertControls();
        rig.cable().clearRecord();
    }
    QAbstractButton* control = rig.control(pauseCase.operation, pauseCase.item);
    QVERIFY(control->isVisible() && control->isEnabled());

    QTest::mouseClick(control, Qt::LeftButton);
    QVERIFY(operationsOver(*rig.window));

    received = rig.port->received();
    QVERIFY(rig.prompter.messages.isEmpty());
    QVERIFY(rig.prompter.errors.isEmpty());
}

// The end of Activate's switch-off and reset, for the checks of the table's checker.
const char* const fallbackSequence = "m9 mA mU m0 +76 mR +266 mA";

// A record of the given commands, each `gapsMs` after the one before.
std::vector<sim::ReceivedCommand> recordOf(const QStringList& commands, const QList<int>& gapsMs)
{
    std::vector<sim::ReceivedCommand> record;
    auto time = std::chrono::steady_clock::now();
    for (int i = 0; i < commands.size(); ++i) {
        if (i > 0)
            time += std::chrono::milliseconds(gapsMs.at(i - 1));
        record.push_back({commands.at(i).toStdString(), time, false});
    }
    return record;
}

}  // namespace

Q_DECLARE_METATYPE(QList<int>)

class CablePausesTest : public QObject {
    Q_OBJECT
private slots:
    void mismatchNamesWhatTheCableNoticed_data();
    void mismatchNamesWhatTheCableNoticed();
    void aMissedGapIsRunTwiceMore_data();
    void aMissedGapIsRunTwiceMore();
    void pausesAsTheCableSeesThem_data();
    void pausesAsTheCableSeesThem();
};

void CablePausesTest::mismatchNamesWhatTheCableNoticed_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QList<int>>("gapsMs");
    QTest::addColumn<QString>("mismatch");

    const QStringList fallback = {"m9", "mA", "mU", "m0", "mR", "mA"};  // fallbackSequence
    QTest::newRow("as expected") << fallback << QList<int>{5, 5, 0, 80, 280} << QString();
    QTest::newRow("unmarked gaps are free") << fallback << QList<int>{3000, 0, 900, 80, 280} << QString();
    QTest::newRow("266 ms cut to 200")
        << fallback << QList<int>{5, 5, 0, 80, 200}
        << "mR (command 5) to mA: 200 ms, the 266 ms pause wants 260 to 1532 ms";
    QTest::newRow("76 ms cut to 60") << fallback << QList<int>{5, 5, 0, 60, 280}
                                     << "m0 (command 4) to mR: 60 ms, the 76 ms pause wants 70 to 1152 ms";
    QTest::newRow("a pause that waits for something else")
        << fallback << QList<int>{5, 5, 0, 80, 2000}
        << "mR (command 5) to mA: 2000 ms, the 266 ms pause wants 260 to 1532 ms";
    QTest::newRow("a command missing") << QStringList{"m9", "mA", "mU", "m0", "mA"} << QList<int>{5, 5, 0, 80}
                                       << "the cable received \"m9 mA mU m0 mA\", expected \"m9 mA mU m0 mR mA\"";
}

void CablePausesTest::mismatchNamesWhatTheCableNoticed()
{
    QFETCH(QStringList, commands);
    QFETCH(QList<int>, gapsMs);
    QFETCH(QString, mismatch);
    const std::string found = cable_pauses::recordMismatch(recordOf(commands, gapsMs), fallbackSequence);
    QCOMPARE(QString::fromStdString(found), mismatch);
}

void CablePausesTest::aMissedGapIsRunTwiceMore_data()
{
    QTest::addColumn<QList<int>>("pauseGapByRun");  // the m0 to mR gap of each run
    QTest::addColumn<int>("runs");
    QTest::addColumn<bool>("passes");
    QTest::newRow("met at once") << QList<int>{80, 60, 60} << 1 << true;
    QTest::newRow("missed once, then met twice") << QList<int>{60, 80, 80} << 3 << true;
    QTest::newRow("missed again in the second run") << QList<int>{60, 60, 80} << 2 << false;
    QTest::newRow("missed again in the third run") << QList<int>{60, 80, 60} << 3 << false;
}

void CablePausesTest::aMissedGapIsRunTwiceMore()
{
    QFETCH(QList<int>, pauseGapByRun);
    QFETCH(int, runs);
    QFETCH(bool, passes);
    int ran = 0;
    const std::string mismatch = cable_pauses::pauseMismatch(
        [&] {
            const int gap = pauseGapByRun.at(ran++);
            return recordOf({"m9", "mA", "mU", "m0", "mR", "mA"}, {5, 5, 0, gap, 280});
        },
        fallbackSequence);
    QCOMPARE(ran, runs);
    QCOMPARE(mismatch.empty(), passes);
}

void CablePausesTest::pausesAsTheCableSeesThem_data()
{
    cable_pauses::addPauseCaseRows();
}

void CablePausesTest::pausesAsTheCableSeesThem()
{
    cable_pauses::checkPauseCase(runByTheWindow);
}

QTEST_MAIN(CablePausesTest)
#include "tst_cable_pauses.moc"
