// The core's cable operations with no window: the real serial component on a umockdev
// port, the simulated cable, and waits that block in the component's calls.
#include "Activation.h"
#include "ActivationScenarios.h"
#include "CableOperation.h"
#include "CablePauseChecks.h"
#include "CableProtocol.h"
#include "CoreRig.h"
#include "FaultSchedules.h"
#include "GuidanceTexts.h"
#include "ModemLines.h"
#include "PortNodeWatches.h"
#include "RunMeaning.h"
#include "SupplyOperation.h"
#include "Trace.h"

#include <QtTest>

#include <chrono>
#include <filesystem>

using scenarios::Scenario;
using sim::Fault;

namespace {
using Clock = std::chrono::steady_clock;

// The run's last status read as the window's panels give it (" ON", " 5.2V"); empty when
// it holds none.
QString powerStateShown(const core::CableRun& run)
{
    return run.supply ? QString::fromStdString(core::supplyStateWord(run.supply->state)).rightJustified(3) : QString();
}

QString voltageShown(const core::CableRun& run)
{
    return run.supply ? QString::fromStdString(core::voltsText(run.supply->volts)).rightJustified(5) : QString();
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Turns a name from the tables into a supply command. The six captions map to their position, so
// 10.4V becomes choice 5. A name that matches nothing ends as power off, and a misspelt row would
// therefore run as that.
core::SupplyCommand supplyCommandNamed(const QString& name)
{
    // The order carries meaning: the position is the number handed to supplyChoice, and 8V at
    // position 4 is the choice that sends m8.
    static const QStringList choices = {"Stop", "4.5V", "5.2V", "5.5V", "8V", "10.4V"};
    if (choices.contains(name))
        return core::supplyChoice(int(choices.indexOf(name)));
    if (name == "reset")
        return core::resetSupply;
    if (name == "store default")
        return core::storeDefault;
    return core::powerOff;
}

// Runs a case of the pause table through the core's API, as the window and the command-line
// program call it: a supply operation on a cable that Activate has switched on.
void runByTheCore(const cable_pauses::PauseCase& pauseCase, std::vector<sim::ReceivedCommand>& received)
{
    CoreRig rig;
    rig.cable().setRelay(pauseCase.relay);
    core::CableRun run;
    core::activate(rig.channel, "ttyUSB0", run);
    if (pauseCase.operation != core::Operation::Activate) {
        QVERIFY(run.detected);
        rig.cable().clearRecord();
        run = {};
        core::runOperation(rig.channel, pauseCase.operation, "ttyUSB0", run, pauseCase.item);
    }
    received = rig.port->received();
    QVERIFY(run.detected);
}

// A run that may raise: the failure's text, or empty.
template <class Run>
QString failureOf(Run run)
{
    // Exceptions not derived from std::exception pass through. An empty result stands for a run
    // that raised nothing, so the tables use an empty error text for that.
    try {
        run();
    } catch (const std::exception& failure) {
        return QString::fromLatin1(failure.what());
    }
    return {};
}
}  // namespace

class CoreOperationsTest : public QObject {
    Q_OBJECT
private slots:
    void activationVerdicts_data();
    void activationVerdicts();
    void statusSwitchesNothing_data();
    void statusSwitchesNothing();
    void supplyCommands_data();
    void supplyCommands();
    void pausesAreNeverShortened_data();
    void pausesAreNeverShortened();
    void pausesAsTheCableSeesThem_data() { cable_pauses::addPauseCaseRows(); }
    void pausesAsTheCableSeesThem() { cable_pauses::checkPauseCase(runByTheCore); }
    void replyWaitEndsWhenTheReplyIsThere();
    void nodeWatchesFollowTheListing();
    void replyStillComingInIsWaitedOut_data();
    void replyStillComingInIsWaitedOut();
    void portThatCannotBeOpened_data();
    void portThatCannotBeOpened();
    void openFailureTraceGivesTheSystemsWords_data();
    void openFailureTraceGivesTheSystemsWords();
    void supplyReadBackFails_data();
    void supplyReadBackFails();
    void failureInTheMiddleOfARun_data();
    void failureInTheMiddleOfARun();
    void supplyNeverLeftOnUnseen_data();
    void supplyNeverLeftOnUnseen();
    void unreadableLineIsNoOff_data();
    void unreadableLineIsNoOff();
    void sendOnAClosedPortFails();
    void meaningAgreesWithTheCable();
};

void CoreOperationsTest::activationVerdicts_data()
{
    scenarios::addVerdictRows();
}

void CoreOperationsTest::activationVerdicts()
{
    QFETCH(Scenario, scenario);
    QFETCH(QString, expectedCommands);
    QFETCH(QString, expectedMemo);
    QFETCH(bool, detected);
    QFETCH(QString, identity);
    QFETCH(QString, power);
    QFETCH(int, beeps);

    CoreRig rig;
    scenarios::setUp(rig.cable(), scenario);
    core::CableRun run;
    core::activate(rig.channel, "ttyUSB0", run);

    QCOMPARE(rig.commands().join(' '), expectedCommands);
    QVERIFY(rig.dtrOffForEveryCommand());
    QCOMPARE(QString::fromLatin1(core::verdictText(run.finalVerdict())), expectedMemo);
    QCOMPARE(run.detected, detected);
    QCOMPARE(detected ? QString::fromLatin1(" " + run.identity + " " + core::versionText(run.version) + " detected.")
                      : QStringLiteral(" NOT detected."),
             identity);
    QCOMPARE(detected ? " Power " + powerStateShown(run) : QStringLiteral(" ---"), power);
    QCOMPARE(rig.progress.beeps, beeps);
    QCOMPARE(run.dsr, std::optional<bool>(rig.cable().dsr()));
    QCOMPARE(rig.progress.links, QList<bool>{rig.cable().dsr()});
    if (detected) {
        QCOMPARE(rig.progress.guidanceTexts.last(), expectedMemo);
        QCOMPARE(rig.cable().supplyOn(), power.contains("ON"));  // the panel shows the cable's state
    }
    QVERIFY(rig.progress.openFailures.isEmpty());
    QVERIFY(!rig.comm.isOpen());
}

// The expected commands are queries: mI, mV, mA and mU, with none that changes the supply. A cable
// that does not identify itself gets no more than mI.
void CoreOperationsTest::statusSwitchesNothing_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QString>("expectedCommands");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<bool>("relayHasPower");

    QTest::newRow("supply already on")
        << Scenario::SupplyAlreadyOn << "mI mV mA mU"
        << "TARVO K7 USB Cable already delivers power\r\nSerial software can be used." << true;
    QTest::newRow("relay with its own supply")
        << Scenario::Phase2OwnSupply << "mI mV mA mU"
        << "Tarvo Rv60 phase 2 with auxiliary supply powered\r\nTARVO K7 power not activated.\r\n"
           "Serial software can be used."
        << true;
    QTest::newRow("unknown device") << Scenario::OwnSupplyAt3_0 << "mI mV mA mU" << "Unknown device connected"
                                    << false;
    QTest::newRow("unpowered relay: not switched on")
        << Scenario::Phase2Unpowered << "mI mV mA mU" << "Cable not connected or unpowered device connected" << false;
    QTest::newRow("no identity reply") << Scenario::SilentCable << "mI" << scenarios::notDetected << false;
}

void CoreOperationsTest::statusSwitchesNothing()
{
    QFETCH(Scenario, scenario);
    QFETCH(QString, expectedCommands);
    QFETCH(QString, verdict);
    QFETCH(bool, relayHasPower);

    CoreRig rig;
    scenarios::setUp(rig.cable(), scenario);
    // The scenarios start with the supply on or off, so the test compares before and after instead
    // of expecting a fixed state.
    const bool supplyBefore = rig.cable().supplyOn();
    core::CableRun run;
    core::readCableStatus(rig.channel, "ttyUSB0", run);

    QCOMPARE(rig.commands().join(' '), expectedCommands);
    QCOMPARE(QString::fromLatin1(core::verdictText(run.finalVerdict())), verdict);
    // Power may come from the cable or from the relay's own supply, and both count; an unknown
    // device does not.
    QCOMPARE(core::relayHasPower(run.finalVerdict()), relayHasPower);
    QCOMPARE(rig.cable().supplyOn(), supplyBefore);
    QCOMPARE(rig.progress.beeps, 0);
    QVERIFY(!rig.comm.isOpen());
}

void CoreOperationsTest::supplyCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("preset");      // supply command the cable got before the run
    QTest::addColumn<bool>("identifyFirst");
    QTest::addColumn<QString>("cableSetup");  // "", "another device", "prototype"
    QTest::addColumn<QString>("expectedCommands");
    QTest::addColumn<bool>("detected");
    QTest::addColumn<QString>("powerState");
    QTest::addColumn<QString>("voltageText");
    QTest::addColumn<int>("linkReports");
    QTest::addColumn<bool>("notOffered");

    // The preset m9 switches the supply on first, so that the OFF read back shows the effect of
    // m0.
    QTest::newRow("Stop") << "Stop" << "m9" << false << "" << "m0 mA mU" << true << "OFF" << " 0.0V" << 0 << false;
    // From here to 10.4V the presets are empty. The voltage text keeps four characters before the
    // V, so 4.5 gets a leading blank and 10.4 does not.
    QTest::newRow("4.5V") << "4.5V" << "" << false << "" << "m4 mA mU" << true << " ON" << " 4.5V" << 0 << false;
    QTest::newRow("5.2V") << "5.2V" << "" << false << "" << "m5 mA mU" << true << " ON" << " 5.2V" << 0 << false;
    QTest::newRow("5.5V") << "5.5V" << "" << false << "" << "m6 mA mU" << true << " ON" << " 5.5V" << 0 << false;
    QTest::newRow("8V") << "8V" << "" << false << "" << "m8 mA mU" << true << " ON" << " 8.0V" << 0 << false;
    QTest::newRow("10.4V") << "10.4V" << "" << false << "" << "m9 mA mU" << true << " ON" << "10.4V" << 0 << false;
    // Reset reports the link once, as storing the default does; the voltage choices and power off
    // do not report it.
    QTest::newRow("reset") << "reset" << "m9" << false << "" << "mR mA mU" << true << "OFF" << " 0.0V" << 1
                           << false;
    // The preset m5 leaves 5.2V switched on. Storing changes no voltage, so the same 5.2V is read
    // back.
    QTest::newRow("store default") << "store default" << "m5" << false << "" << "mE mA mU" << true << " ON"
                                   << " 5.2V" << 1 << false;
    QTest::newRow("power off") << "power off" << "m9" << false << "" << "m0 mA mU" << true << "OFF" << " 0.0V" << 0
                               << false;
    QTest::newRow("identified first") << "10.4V" << "" << true << "" << "mI mV m9 mA mU" << true << " ON"
                                      << "10.4V" << 0 << false;
    // A wrong identity ends the run after mI: m9 is never sent, and the state and voltage texts
    // stay empty.
    QTest::newRow("identified first: another device answers")
        << "10.4V" << "" << true << "another device" << "mI" << false << "" << "" << 0 << false;
    // A cable without a version reply is refused mE. The run ends as not offered and not detected,
    // yet the link is still reported.
    QTest::newRow("identified first: no default stored on a prototype")
        << "store default" << "" << true << "prototype" << "mI mV" << false << "" << "" << 1 << true;
    QTest::newRow("identified first: a prototype may reset")
        << "reset" << "m9" << true << "prototype" << "mI mV mR mA mU" << true << "OFF" << " 0.0V" << 1 << false;
}

void CoreOperationsTest::supplyCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, preset);
    QFETCH(bool, identifyFirst);
    QFETCH(QString, cableSetup);
    QFETCH(QString, expectedCommands);
    QFETCH(bool, detected);
    QFETCH(QString, powerState);
    QFETCH(QString, voltageText);
    QFETCH(int, linkReports);
    QFETCH(bool, notOffered);

    CoreRig rig;
    if (!preset.isEmpty()) {
        rig.cable().receive(preset.toStdString());
        rig.cable().clearRecord();
    }
    if (cableSetup == "another device")
        rig.cable().injectFault('I', Fault::replace("OK\r\n    "));
    else if (cableSetup == "prototype")
        rig.cable().setVersionReply(std::nullopt);

    core::CableRun run;
    core::runSupplyCommand(rig.channel, "ttyUSB0", supplyCommandNamed(command), run,
                           identifyFirst ? core::FirstIdentify::Yes : core::FirstIdentify::No);

    QCOMPARE(rig.commands().join(' '), expectedCommands);
    QVERIFY(rig.dtrOffForEveryCommand());
    QCOMPARE(run.detected, detected);
    QCOMPARE(run.notOffered, notOffered);
    QCOMPARE(powerStateShown(run), powerState);
    QCOMPARE(voltageShown(run), voltageText);
    QCOMPARE(rig.progress.links.size(), linkReports);
    QCOMPARE(run.dsr, std::optional<bool>(false));
    QCOMPARE(run.supplyCommandSent, !notOffered && cableSetup != "another device");
    QVERIFY(!rig.comm.isOpen());
    if (command == "store default" && detected)
        QCOMPARE(rig.cable().storedDefault(), rig.cable().supply());
}

// The two lists belong together by position. For the first row, command 5 comes at least 266 ms
// after command 4, command 8 at least 76 ms after command 7, and command 9 at least 266 ms after
// command 8. A supply command has one pause, between itself at index 0 and the first query at
// index 1.
void CoreOperationsTest::pausesAreNeverShortened_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QList<int>>("pauses");        // the budgets of the pauses, in order
    QTest::addColumn<QList<int>>("sentAfterThem"); // the index of the command sent after each

    QTest::newRow("activate: m9, m0 and mR") << "activate, nothing connected" << QList<int>{266, 76, 266}
                                              << QList<int>{5, 8, 9};
    QTest::newRow("activate: phase 1 read again") << "activate, phase 1" << QList<int>{266, 500}
                                                   << QList<int>{5, 7};
    QTest::newRow("supply choice") << "10.4V" << QList<int>{76} << QList<int>{1};
    QTest::newRow("reset") << "reset" << QList<int>{166} << QList<int>{1};
    QTest::newRow("store default") << "store default" << QList<int>{166} << QList<int>{1};
    QTest::newRow("power off") << "power off" << QList<int>{266} << QList<int>{1};
}

// Nothing arrives during these pauses, so each lasts its whole budget and not a slice
// more: these waits end on time, where the window's 20 ms slices round them up.
void CoreOperationsTest::pausesAreNeverShortened()
{
    QFETCH(QString, operation);
    QFETCH(QList<int>, pauses);
    QFETCH(QList<int>, sentAfterThem);

    CoreRig rig;
    core::CableRun run;
    if (operation == "activate, nothing connected") {
        scenarios::setUp(rig.cable(), Scenario::NothingConnected);
        core::activate(rig.channel, "ttyUSB0", run);
    } else if (operation == "activate, phase 1") {
        scenarios::setUp(rig.cable(), Scenario::Phase1Unpowered);
        core::activate(rig.channel, "ttyUSB0", run);
    } else {
        core::runSupplyCommand(rig.channel, "ttyUSB0", supplyCommandNamed(operation), run);
    }

    QList<int> budgets;
    for (const TimedWaiting::Wait& wait : rig.timedWaiting.waits) {
        // A pause is a wait for a single byte that never comes; waits with another count belong to
        // replies and are left out.
        if (wait.count != 1)
            continue;
        budgets << wait.budgetMs;
        // The lower bound is strict, because cutting a pause short is what must not happen. The
        // 250 ms above it leave room for a busy machine: a pause of 76 ms may take up to 326.
        QVERIFY2(wait.tookMs >= wait.budgetMs && wait.tookMs < wait.budgetMs + 250,
                 qPrintable(QString("%1 ms for %2").arg(wait.tookMs).arg(wait.budgetMs)));
    }
    // Also fails on an extra pause, a missing one or a changed order.
    QCOMPARE(budgets, pauses);
    // What the cable sees: its own reading of the line may lag a few milliseconds
    // behind the program's write under load.
    for (int i = 0; i < pauses.size(); ++i) {
        const double gap = rig.gapBefore(std::size_t(sentAfterThem[i]));
        // With the allowance of 20 ms, a pause of 76 ms must show as a gap of at least 56.
        QVERIFY2(gap >= pauses[i] - 20, qPrintable(QString("%1 ms").arg(gap)));
    }
}

// The budget is a limit and not a fixed delay. The identity reply comes 150 ms late within a
// budget of 500, and receive has to return once the eighth byte is in.
void CoreOperationsTest::replyWaitEndsWhenTheReplyIsThere()
{
    CoreRig rig;
    rig.cable().injectFault('I', Fault::late(std::chrono::milliseconds(150)));
    QVERIFY(rig.channel.open("ttyUSB0", 300));
    rig.channel.send("mI");
    const Clock::time_point start = Clock::now();
    // The length of the string sets how many bytes receive waits for, and its blanks remain
    // wherever no byte arrives.
    std::string reply(8, ' ');
    const int bytes = rig.channel.receive(500, reply);
    const double waited = msSince(start);
    rig.channel.close();

    QCOMPARE(bytes, 8);
    QCOMPARE(QString::fromLatin1(reply), QStringLiteral("USBRV60\r"));
    // The clock starts after the send, when part of the 150 ms may already be gone, hence 140.
    // Staying under 400 proves that the budget of 500 was not used up.
    QVERIFY2(waited >= 140 && waited < 400, qPrintable(QString("%1 ms").arg(waited)));
}

namespace {
// inotify instances this process holds: one per watched node.
int inotifyDescriptors()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code unreadable;
        count += std::filesystem::read_symlink(entry.path(), unreadable) == "anon_inode:inotify";
    }
    return count;
}
}  // namespace

// One watch per listed port: kept while the listings show the port, given up (with its
// descriptor) once one does not, and made anew when an operation takes a watch whose node was
// replaced under the same name.
void CoreOperationsTest::nodeWatchesFollowTheListing()
{
    sim::UsbTestbed testbed;
    testbed.addUsbSerialAdapter("ttyUSB0", "TARVO K7");
    testbed.addUsbSerialAdapter("ttyUSB1", "TARVO K7");
    const int before = inotifyDescriptors();
    core::PortNodeWatches watches;
    watches.follow({{"ttyUSB0", "TARVO K7"}, {"ttyUSB1", "TARVO K7"}});
    std::shared_ptr<serial::DeviceNodeWatch> first = watches.of("ttyUSB0");
    QVERIFY(first && watches.of("ttyUSB1"));
    QCOMPARE(first->devicePath(), std::string("/dev/ttyUSB0"));
    QVERIFY(!watches.of("ttyUSB2"));
    QCOMPARE(inotifyDescriptors(), before + 2);

    watches.follow({{"ttyUSB0", "TARVO K7"}, {"ttyUSB1", "TARVO K7"}});
    QCOMPARE(watches.of("ttyUSB0"), first);  // kept, with what it has seen
    watches.follow({{"ttyUSB0", "TARVO K7"}});
    QVERIFY(!watches.of("ttyUSB1"));
    QCOMPARE(inotifyDescriptors(), before + 1);

    // ttyUSB0 now leads to ttyUSB1's node: the old watch is lost, the next one watches that.
    const std::string dev = testbed.rootDir() + "/dev/";
    QCOMPARE(::unlink((dev + "ttyUSB0").c_str()), 0);
    QCOMPARE(::symlink(std::filesystem::read_symlink(dev + "ttyUSB1").c_str(), (dev + "ttyUSB0").c_str()), 0);
    QVERIFY(first->lost());
    std::shared_ptr<serial::DeviceNodeWatch> renewed = watches.of("ttyUSB0");
    QVERIFY(renewed && renewed != first && !renewed->lost());
    QVERIFY(!renewed->vouches());  // nothing looked yet
    watches.follow({});
    QVERIFY(!watches.of("ttyUSB0"));
    first.reset();
    renewed.reset();
    QCOMPARE(inotifyDescriptors(), before);
}

void CoreOperationsTest::replyStillComingInIsWaitedOut_data()
{
    QTest::addColumn<bool>("paced");  // the cable at 300 baud, or instant
    QTest::addColumn<QString>("command");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("atLeastMs");
    QTest::addColumn<int>("underMs");

    // "mV" out and 6 bytes back at 33 ms each, begun 60 ms late: the reply ends after its
    // 300 ms, and is read whole instead of sending "mA" into its last bytes.
    QTest::newRow("reply running past its budget") << true << "mV" << Fault::late(std::chrono::milliseconds(60))
                                                   << 6 << 300 << 600;
    // Three of four bytes arrive and then the line is quiet: the wait uses its 300 ms but is not
    // extended, and the bytes that came are still counted.
    QTest::newRow("reply that stopped short ends on time") << false << "mA" << Fault::truncate(3) << 3 << 300 << 450;
    // With no reply at all the count is 0, and the wait again ends with its budget.
    QTest::newRow("no reply ends on time") << false << "mV" << Fault::silence() << 0 << 300 << 450;
}

void CoreOperationsTest::replyStillComingInIsWaitedOut()
{
    QFETCH(bool, paced);
    QFETCH(QString, command);
    QFETCH(Fault, fault);
    QFETCH(int, bytes);
    QFETCH(int, atLeastMs);
    QFETCH(int, underMs);

    CoreRig rig(paced ? sim::CableTiming::baud300() : sim::CableTiming::instant());
    // Faults are keyed by the command's second letter, so mV is hit through V.
    rig.cable().injectFault(command.at(1).toLatin1(), fault);
    QVERIFY(rig.channel.open("ttyUSB0", 300));
    // The version reply has 6 bytes and the state reply 4; a wrong length here would change when
    // the wait ends.
    const int length = command == "mV" ? 6 : 4;
    std::string reply(std::size_t(length), ' ');
    const Clock::time_point start = Clock::now();
    // Sends and waits in one call, so the time measured includes the sending.
    const int got = rig.channel.ask(command.toStdString(), 300, reply);
    const double waited = msSince(start);
    rig.channel.close();

    QCOMPARE(got, bytes);
    // For the paced row, 60 ms of delay, 2 bytes out and 6 back at 33 ms each make about 324 ms:
    // past the budget of 300 and well under 600.
    QVERIFY2(waited >= atLeastMs && waited < underMs, qPrintable(QString("%1 ms").arg(waited)));
}

void CoreOperationsTest::portThatCannotBeOpened_data()
{
    QTest::addColumn<QString>("portName");
    QTest::addColumn<bool>("activate");  // else a supply command
    QTest::addColumn<QString>("message");

    const QString removed = "Serial port ttyUSB0 not available (maybe removed)...";
    QTest::newRow("removed, Activate") << "ttyUSB0" << true << removed;
    QTest::newRow("removed, supply command") << "ttyUSB0" << false << removed;
    // A character device that is no tty opens, but takes no line settings: no port to send on.
    const QString refused = "Serial port full refused its settings (maybe no serial port)...";
    QTest::newRow("refuses its settings, Activate") << "full" << true << refused;
    QTest::newRow("refuses its settings, supply command") << "full" << false << refused;
}

// Nothing is sent, the port is closed, and no line was read: the run holds no DSR value.
void CoreOperationsTest::portThatCannotBeOpened()
{
    QFETCH(QString, portName);
    QFETCH(bool, activate);
    QFETCH(QString, message);

    CoreRig rig;
    // Takes ttyUSB0 away before the run. The rows for the other device do not depend on it.
    rig.port->unplug();
    core::CableRun run;
    if (activate)
        core::activate(rig.channel, portName.toStdString(), run);
    else
        core::runSupplyCommand(rig.channel, portName.toStdString(), core::supplyChoice(5), run,
                               core::FirstIdentify::Yes);

    // One report and one text: the failure is told through the progress and is not raised as an
    // exception.
    QCOMPARE(rig.progress.openFailures, QStringList{message});
    QVERIFY(!run.opened);
    QVERIFY(!run.detected);
    QVERIFY(!run.supplyCommandSent);
    QCOMPARE(run.finalVerdict(), core::Verdict::NotDetected);
    // Activate reports the link as off even though it read no line, while a supply command reports
    // nothing. The empty DSR value below keeps the two apart from a real reading.
    QCOMPARE(rig.progress.links, activate ? QList<bool>{false} : QList<bool>{});
    QCOMPARE(run.dsr, std::optional<bool>());
    QVERIFY(rig.progress.guidanceTexts.isEmpty());
    QVERIFY(!rig.comm.isOpen());
}

namespace {
struct RecordingTrace : core::TraceSink {
    QStringList events;
    bool record(const std::string& what, const std::string& detail) override
    {
        events << QString::fromStdString(what + " " + detail);
        return true;
    }
};
}  // namespace

void CoreOperationsTest::openFailureTraceGivesTheSystemsWords_data()
{
    QTest::addColumn<QString>("portName");
    QTest::addColumn<QString>("event");
    QTest::newRow("removed") << "ttyUSB0"
                             << "open failed ttyUSB0: Serial port ttyUSB0 not available (maybe removed)... "
                                "[No such file or directory]";
    QTest::newRow("refuses its settings")
        << "full" << "open failed full: Serial port full refused its settings (maybe no serial port)... "
                     "[Inappropriate ioctl for device]";
}

// The user reads the product's words; the trace, for support, adds the system's own.
void CoreOperationsTest::openFailureTraceGivesTheSystemsWords()
{
    QFETCH(QString, portName);
    QFETCH(QString, event);
    CoreRig rig;
    rig.port->unplug();
    auto trace = std::make_shared<RecordingTrace>();
    core::setTrace(trace);
    const bool opened = rig.channel.open(portName.toStdString(), 300);
    core::setTrace(nullptr);
    QVERIFY(!opened);
    QCOMPARE(trace->events, QStringList{event});
}

void CoreOperationsTest::supplyReadBackFails_data()
{
    QTest::addColumn<char>("letter");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("expectedCommands");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("error");

    // The garbled reply passes the frame check, so the whole exchange takes place and the error
    // comes from converting 1x.4, quoted without its V and carriage return.
    QTest::newRow("garbled voltage reply") << 'U' << Fault::replace("1x.4V\r") << "mI mV m8 mA mU" << true
                                           << "The cable's voltage reading '1x.4' is not a number. Check its "
                                              "connection, then try again.";
    // A missing state reply raises nothing: the run ends before mU, and the detected flag alone
    // shows that the read failed.
    QTest::newRow("no state reply") << 'A' << Fault::silence() << "mI mV m8 mA" << true << QString();
    QTest::newRow("another device: nothing sent") << 'I' << Fault::replace("OK\r\n    ") << "mI" << false
                                                  << QString();
}

// A supply command whose status read fails after it went out: the run says it was sent,
// so its caller knows the supply may be on.
void CoreOperationsTest::supplyReadBackFails()
{
    QFETCH(char, letter);
    QFETCH(Fault, fault);
    QFETCH(QString, expectedCommands);
    QFETCH(bool, sent);
    QFETCH(QString, error);

    CoreRig rig;
    rig.cable().injectFault(letter, fault);
    core::CableRun run;
    QCOMPARE(failureOf([&] {
                 core::runSupplyCommand(rig.channel, "ttyUSB0", core::supplyChoice(4), run, core::FirstIdentify::Yes);
             }),
             error);

    QCOMPARE(rig.commands().join(' '), expectedCommands);
    QCOMPARE(run.supplyCommandSent, sent);
    // Sent and not detected together mean that the supply was switched but its state could not be
    // confirmed.
    QVERIFY(!run.detected);
    QCOMPARE(rig.cable().supply() != sim::Supply::Off, sent);  // the cable carried it out
    // Holds for the row that raises an exception too: the port is closed on the way out.
    QVERIFY(!rig.comm.isOpen());
}

void CoreOperationsTest::failureInTheMiddleOfARun_data()
{
    QTest::addColumn<char>("letter");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("identified");  // how far the run got: the cable had answered

    const QString sendFailed = " Error while sending byte on serial port";
    QTest::newRow("garbled voltage reply") << 'U' << Fault::replace("1x.4V\r")
                                           << "The cable's voltage reading '1x.4' is not a number. Check its connection, then try again." << true;
    QTest::newRow("no voltage reply") << 'U' << Fault::silence() << "No voltage reading came from the cable. Check its connection, then try again."
                                      << true;
    // Gone once "mV" has arrived: the version reply never comes from a port that is gone,
    // which makes no prototype of the cable, and nothing more is sent.
    QTest::newRow("cable pulled out after \"mV\": no version, no prototype")
        << 'V' << Fault::unplugAfter(0) << QString() << false;
    QTest::newRow("cable pulled out during the identity reply") << 'I' << Fault::unplugAfter(3) << QString()
                                                                << false;
}

// The failure passes on, the port is closed, and the run shows how far it got.
void CoreOperationsTest::failureInTheMiddleOfARun()
{
    QFETCH(char, letter);
    QFETCH(Fault, fault);
    QFETCH(QString, error);
    QFETCH(bool, identified);

    CoreRig rig;
    rig.cable().injectFault(letter, fault);
    core::CableRun run;
    QCOMPARE(failureOf([&] { core::activate(rig.channel, "ttyUSB0", run); }), error);

    QCOMPARE(run.identified, identified);
    QVERIFY(!run.detected);  // no status read came back: the run reached no result
    // The line is read when no step raised, and only where it is still there to be read.
    QCOMPARE(run.dsr.has_value(), error.isEmpty() && rig.port->pluggedIn());
    QVERIFY(!rig.comm.isOpen());
    if (identified)
        QCOMPARE(QString::fromLatin1(run.identity), QStringLiteral("USBRV60"));
}

namespace {
// Where a failure strikes once a supply command has gone out.
struct FailureMoment {
    QString operation;  // "activate", or a supply command as supplyCommandNamed() reads it
    sim::Relay relay = sim::Relay::Phase2Unpowered;
    sim::Supply storedDefault = sim::Supply::Off;
    char letter = 0;  // the command whose replies change; 0: none
    Fault fault = Fault::silence();
    int times = -1;
    int skip = 0;
    bool lineFailsWhileOn = false;  // the DSR line cannot be read while the supply is on
};
}  // namespace
Q_DECLARE_METATYPE(FailureMoment)

void CoreOperationsTest::supplyNeverLeftOnUnseen_data()
{
    QTest::addColumn<FailureMoment>("moment");
    QTest::addColumn<QString>("expectedCommands");
    QTest::addColumn<QString>("error");             // the failure the run raises; empty: none
    QTest::addColumn<bool>("unconfirmed");          // the run says the supply may be on
    QTest::addColumn<int>("switchedOffAgain");      // -1: not needed, 0: not read back off, 1: read back off

    using sim::Relay;
    const QString switchedOn = "mI mV mA mU m9 mA mU";
    const QString garbled = "The cable's voltage reading '1x.4' is not a number. Check its connection, then try again.";
    const QString noVoltage = "No voltage reading came from the cable. Check its connection, then try again.";
    const QString lineUnreadable = "Error reading the DSR line (Error: 5) ";
    const QString sendFailed = " Error while sending byte on serial port";
    const Fault saysOn = Fault::replace(" ON\r");

    QTest::newRow("activate: the reset brings a stored default back on")
        << FailureMoment{"activate", Relay::ShortCircuit, sim::Supply::V10_4}
        << switchedOn + " m0 mR mA mU m0 mA mU" << QString() << false << 1;
    QTest::newRow("activate: the reset brings a stored default back on, nothing connected")
        << FailureMoment{"activate", Relay::None, sim::Supply::V10_4}
        << switchedOn + " m0 mR mA mU m0 mA mU" << QString() << false << 1;
    QTest::newRow("activate: the supply reads on after the reset and after the switch-off")
        << FailureMoment{"activate", Relay::ShortCircuit, sim::Supply::Off, 'A', saysOn, -1, 2}
        << switchedOn + " m0 mR mA mU m0 mA mU" << QString() << true << 0;
    QTest::newRow("activate: voltage reply after the switch-on is no number")
        << FailureMoment{"activate", Relay::Phase2Unpowered, sim::Supply::Off, 'U', Fault::replace("1x.4V\r"), 1, 1}
        << switchedOn + " m0 mA mU" << garbled << false << 1;
    QTest::newRow("activate: no voltage reply after the switch-on, nor after the switch-off")
        << FailureMoment{"activate", Relay::Phase2Unpowered, sim::Supply::Off, 'U', Fault::silence(), -1, 1}
        << switchedOn + " m0 mA mU" << noVoltage << true << 0;
    QTest::newRow("activate: phase 1 relay, its second voltage reply missing")
        << FailureMoment{"activate", Relay::Phase1Unpowered, sim::Supply::Off, 'U', Fault::silence(), 1, 2}
        << switchedOn + " mA mU m0 mA mU" << noVoltage << false << 1;
    QTest::newRow("activate: phase 1 relay, its second state reply missing")
        << FailureMoment{"activate", Relay::Phase1Unpowered, sim::Supply::Off, 'A', Fault::silence(), 1, 2}
        << switchedOn + " mA m0 mA mU" << QString() << false << 1;
    QTest::newRow("activate: no state reply after the switch-on, the reset or the switch-off")
        << FailureMoment{"activate", Relay::Phase2Unpowered, sim::Supply::Off, 'A', Fault::silence(), -1, 1}
        << "mI mV mA mU m9 mA m0 mR mA m0 mA" << QString() << true << 0;
    QTest::newRow("activate: the DSR line unreadable once the supply is on")
        << FailureMoment{"activate", Relay::Phase2Unpowered, sim::Supply::Off, 0, {}, -1, 0, true}
        << switchedOn + " m0 mA mU" << lineUnreadable << false << 1;
    QTest::newRow("activate: cable pulled out after the switch-on")
        << FailureMoment{"activate", Relay::Phase2Unpowered, sim::Supply::Off, '9', Fault::unplugAfter(0)}
        << "mI mV mA mU m9" << sendFailed << true << 0;
    // The supply commands do as they are told; a read-back that fails leaves the supply
    // unconfirmed, and nothing is switched behind the user's back.
    QTest::newRow("10.4V: voltage reply after it is no number")
        << FailureMoment{"10.4V", Relay::None, sim::Supply::Off, 'U', Fault::replace("1x.4V\r")}
        << "m9 mA mU" << garbled << true << -1;
    QTest::newRow("reset to a stored default that is on: no state reply after it")
        << FailureMoment{"reset", Relay::None, sim::Supply::V10_4, 'A', Fault::silence()}
        << "mR mA" << QString() << true << -1;
    QTest::newRow("power off: the DSR line unreadable after a good read-back")
        << FailureMoment{"power off", Relay::None, sim::Supply::Off, 0, {}, -1, 0, true}
        << "m0 mA mU" << QString() << false << -1;
}

// Once a supply command has gone out, the run ends with the supply read back in the state
// it was to leave, or switched off and read back off, or it says that the supply may be on.
void CoreOperationsTest::supplyNeverLeftOnUnseen()
{
    QFETCH(FailureMoment, moment);
    QFETCH(QString, expectedCommands);
    QFETCH(QString, error);
    QFETCH(bool, unconfirmed);
    QFETCH(int, switchedOffAgain);

    CoreRig rig;
    rig.cable().setRelay(moment.relay);
    rig.cable().setStoredDefault(moment.storedDefault);
    if (moment.operation == "power off") {
        rig.cable().receive("m9");
        rig.cable().clearRecord();
    }
    if (moment.letter)
        rig.cable().injectFault(moment.letter, moment.fault, moment.times, moment.skip);
    sim::SimulatedCable& cable = rig.cable();
    if (moment.lineFailsWhileOn)
        rig.testbed.modemLines("ttyUSB0")->setLineReadFailure([&cable] { return cable.supplyOn(); });

    core::CableRun run;
    QCOMPARE(failureOf([&] {
                 if (moment.operation == "activate")
                     core::activate(rig.channel, "ttyUSB0", run);
                 else
                     core::runSupplyCommand(rig.channel, "ttyUSB0", supplyCommandNamed(moment.operation), run);
             }),
             error);
    if (rig.testbed.modemLines("ttyUSB0"))
        rig.testbed.modemLines("ttyUSB0")->setLineReadFailure(nullptr);

    QCOMPARE(rig.commands().join(' '), expectedCommands);
    QVERIFY(run.supplyCommandSent);
    QCOMPARE(run.supplyUnconfirmed, unconfirmed);
    QCOMPARE(run.switchedOffAgain, switchedOffAgain < 0 ? std::optional<bool>() : std::optional<bool>(switchedOffAgain == 1));
    QVERIFY(!rig.comm.isOpen());
    if (moment.operation == "activate") {
        // Where the port still answers, Activate leaves the supply off; where it does not, the
        // run says the supply may be on. Never on for nothing, unsaid.
        const bool powered = run.detected && error.isEmpty() && core::relayHasPower(run.finalVerdict());
        QVERIFY(!powered);
        QVERIFY2(!rig.port->pluggedIn() || !rig.cable().supplyOn() || run.supplyUnconfirmed,
                 "Activate left the supply on without saying so");
        if (run.switchedOffAgain == true)
            QCOMPARE(powerStateShown(run), QStringLiteral("OFF"));  // what the panels show
    } else {
        QVERIFY(!run.switchedOffAgain);
        QVERIFY(run.supplyUnconfirmed || run.detected);
    }
}

// A DSR line that cannot be read on the open port is no "off": Activate does not take it
// for "no relay with its own supply" and switch on; the run fails with the line's message.
void CoreOperationsTest::unreadableLineIsNoOff_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("expectedCommands");

    QTest::newRow("activate") << "activate" << "mI mV mA mU";
    QTest::newRow("status") << "status" << "mI mV mA mU";
    QTest::newRow("reset") << "reset" << "mR mA mU";
}

void CoreOperationsTest::unreadableLineIsNoOff()
{
    QFETCH(QString, operation);
    QFETCH(QString, expectedCommands);

    CoreRig rig;
    rig.cable().setRelay(sim::Relay::Phase2Unpowered);
    rig.testbed.modemLines("ttyUSB0")->setLineReadFailure([] { return true; });
    core::CableRun run;
    const QString error = failureOf([&] {
        if (operation == "activate")
            core::activate(rig.channel, "ttyUSB0", run);
        else if (operation == "status")
            core::readCableStatus(rig.channel, "ttyUSB0", run);
        else
            core::runSupplyCommand(rig.channel, "ttyUSB0", core::resetSupply, run);
    });
    rig.testbed.modemLines("ttyUSB0")->setLineReadFailure(nullptr);

    QCOMPARE(error, QStringLiteral("Error reading the DSR line (Error: 5) "));
    QCOMPARE(rig.commands().join(' '), expectedCommands);
    QVERIFY(!rig.cable().supplyOn());
    QCOMPARE(run.dsr, std::optional<bool>());
    QVERIFY(rig.progress.links.isEmpty());
    QVERIFY(!rig.comm.isOpen());
    // With the port closed the line reads off, as it always has.
    QVERIFY(!rig.comm.isDsrOn());
}

// Building the rig opens no port, so the send meets a closed one. The failure has to show twice,
// as an exception for the caller and once at the progress, and the cable must have received
// nothing.
void CoreOperationsTest::sendOnAClosedPortFails()
{
    CoreRig rig;
    QCOMPARE(failureOf([&] { rig.channel.send("mA"); }), QStringLiteral(" Error while sending byte on serial port"));
    QCOMPARE(rig.progress.sendFailures, 1);
    QVERIFY(rig.commands().isEmpty());
}

// Random fault schedules on every operation: what the run's meaning says of the supply is
// what the cable has, and a supply on after the run's own command is never taken for off
// or forgotten.
void CoreOperationsTest::meaningAgreesWithTheCable()
{
    using core::Operation;
    struct Asked {
        Operation operation;
        int item;
        char own;  // the letter of its supply command, 0 for none
        const char* name;
    };
    static const Asked operations[] = {
        {Operation::Status, -1, 0, "status"},       {Operation::Activate, -1, '9', "activate"},
        {Operation::SupplyChoice, 0, '0', "stop"},  {Operation::SupplyChoice, 1, '4', "4.5 V"},
        {Operation::SupplyChoice, 4, '8', "8 V"},   {Operation::SupplyChoice, 5, '9', "10.4 V"},
        {Operation::Reset, -1, 'R', "reset"},       {Operation::StoreDefault, -1, 'E', "store default"},
        {Operation::PowerOff, -1, '0', "off"}};
    static const sim::Relay relays[] = {sim::Relay::None, sim::Relay::Phase1Unpowered, sim::Relay::Phase2Unpowered,
                                        sim::Relay::Phase2OwnSupply, sim::Relay::ShortCircuit};
    static const std::string presets[] = {"", "m9", "m4"};
    static const sim::Supply defaults[] = {sim::Supply::Off, sim::Supply::V10_4, sim::Supply::V8};

    const unsigned seed = faultschedule::seed(20270105u);
    std::mt19937 random(seed);
    for (int index = 0; index < 40; ++index) {
        const Asked& asked = operations[faultschedule::pick(random, int(std::size(operations)))];
        const int relay = faultschedule::pick(random, int(std::size(relays)));
        const std::string& preset = presets[faultschedule::pick(random, int(std::size(presets)))];
        const sim::Supply storedDefault = defaults[faultschedule::pick(random, int(std::size(defaults)))];
        const bool lineFailsWhileOn = faultschedule::pick(random, 8) == 0;
        QString words = QString("seed %1, schedule %2: %3; relay %4; before: %5; stored default: m%6%7")
                            .arg(seed).arg(index).arg(asked.name).arg(relay)
                            .arg(QString::fromStdString(preset.empty() ? "off" : preset))
                            .arg(QChar(char(storedDefault)))
                            .arg(lineFailsWhileOn ? "; DSR unreadable while on" : "");
        const std::vector<faultschedule::Step> faults = faultschedule::drawFaults(
            random, asked.own ? std::optional<char>(asked.own) : std::nullopt, words);

        CoreRig rig;
        sim::SimulatedCable& cable = rig.cable();
        cable.setRelay(relays[relay]);
        cable.receive(preset);
        cable.setStoredDefault(storedDefault);
        cable.clearRecord();
        faultschedule::inject(cable, faults);
        if (lineFailsWhileOn)
            rig.testbed.modemLines("ttyUSB0")->setLineReadFailure([&cable] { return cable.supplyOn(); });
        core::CableRun run;
        core::RunFacts facts{run, asked.operation, asked.item, true};
        try {
            core::runOperation(rig.channel, asked.operation, "ttyUSB0", run, asked.item, core::FirstIdentify::Yes);
        } catch (const std::exception&) {
            facts.raised = std::current_exception();
        }
        rig.testbed.modemLines("ttyUSB0")->setLineReadFailure(nullptr);
        const core::RunMeaning meaning = core::meaningOf(core::withChannelFacts(facts, rig.channel));

        const bool on = cable.supplyOn();
        bool commandSent = false;
        for (const QString& command : rig.commands())
            commandSent = commandSent || core::changesTheSupply(command.toStdString());
        const QByteArray said = (words + "; cable got: " + rig.commands().join(' ')).toUtf8();
        // A supply the meaning states is the supply there is.
        if (meaning.supply == core::SupplyKnown::On)
            QVERIFY2(on, said.data());
        if (meaning.supply == core::SupplyKnown::Off)
            QVERIFY2(!on, said.data());
        // On after the run's own command: known on, or may be on, and counted as left on.
        if (on && commandSent) {
            QVERIFY2(meaning.supply == core::SupplyKnown::On || meaning.supply == core::SupplyKnown::MayBeOn,
                     said.data());
            QVERIFY2(meaning.mayHaveLeftOn, said.data());
        }
        if (asked.operation == Operation::Status)
            QVERIFY2(!commandSent && !meaning.mayHaveLeftOn, said.data());
        // A verdict that says who powers the relay agrees with the supply.
        if (!meaning.wentWrong && core::relayHasPower(meaning.verdict))
            QVERIFY2(on == (meaning.verdict != core::Verdict::OwnSupplyPhase1 &&
                            meaning.verdict != core::Verdict::OwnSupplyPhase2),
                     said.data());
        // A run that reached its result has no cause; one that did not has one.
        QVERIFY2(bool(meaning.failure) == (meaning.raised != core::RunRaised::Nothing || !run.detected), said.data());
    }
}

// Creates no application object, so the waits have to work from the component's events without
// Qt's main loop.
QTEST_APPLESS_MAIN(CoreOperationsTest)
#include "tst_core_operations.moc"
