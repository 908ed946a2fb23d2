// Every fault the cable, the port or the system can throw at the tool, crossed with every
// operation the user can start: the outcome the user sees, and that the tool tidies up
// after itself (port closed, descriptors given back, gate free, cursor restored, port list
// refresh running) and works again once the fault is gone.
#include "BoxWatch.h"
#include "ModemLines.h"
#include "CableRig.h"
#include "PortHolder.h"
#include "PortLock.h"
#include "PullOutAfterCommand.h"
#include "ProcessProbes.h"
#include "TablePart.h"
#include "UnprivilegedRow.h"
#include "UserOperations.h"

#include <QRegularExpression>
#include <QtTest>

#include <chrono>
#include <optional>

using sim::Fault;
using namespace std::chrono_literals;

namespace {

const QString title = QStringLiteral("Tarvo_K7_Power");
const QString portRemoved = QStringLiteral("Serial port ttyUSB0 not available (maybe removed)...");
const QString portInUse = QStringLiteral("Serial port ttyUSB0 not available (maybe in used)...");
// Held by another program of this user: the message names it (the process id set aside).
const QString portHeldByHolder = portInUse + QStringLiteral(" Held by tarvo_port_hold (process N).");
// The node of these rows gives its group nothing: the tool's device rule is the way.
const QString portForbidden = QStringLiteral("Serial port ttyUSB0 not available (permission denied)...\n"
                                             "Install the device rule 60-tarvo-k7.rules and plug the cable in again.");
const QString noPermissionMemo =
    QStringLiteral(" TARVO K7 cable not detected on USB port.\r\nNo permission to use the port.");
const QString blanksAreNoNumber = QStringLiteral("No voltage reading came from the cable. Check its connection, then try again.");
const QString garbledIsNoNumber = QStringLiteral("The cable's voltage reading '1x.4' is not a number. Check its connection, then try again.");
const QString lineUnreadable = QStringLiteral("Error reading the DSR line (Error: 5) ");
const QString notDetectedMemo =
    QStringLiteral(" TARVO K7 cable not detected on USB port.\r\nTry an other COM port...");

// Where the trouble comes from.
enum class Trouble {
    CableFault,       // the cable's replies (sim::Fault)
    UnpluggedBefore,  // the cable is pulled out before the click, the list has not caught up
    PortLocked,       // another program holds the port (open + exclusive flock)
    PortHeld,         // another program has had the port open since before, without any lock
    NoPermission,     // the tool runs as a user that may not open the port
    LineUnreadable,   // the DSR line cannot be read on the open port, which still answers
    LineUnreadableWhileSupplyOn,  // the same, only while the cable's supply is on
};

// A fault on the replies to one command; ownCommand: the supply command the operation sends.
constexpr char ownCommand = '*';
struct ReplyFault {
    char letter = 0;
    Fault fault = Fault::silence();
    int times = -1;  // as SimulatedCable::injectFault: how many replies it changes,
    int skip = 0;    // after letting this many through
};

struct Outcome {
    bool detected = false;
    QString message;  // the open failure's box
    QString error;    // the default error box of a raised failure
    bool supplyOff = false;  // the cable's supply ends off: the port still answered a switch-off
};

struct FaultCase {
    const char* name;
    Trouble trouble;
    ReplyFault onActivate;
    ReplyFault onSupplyOperation;
    Outcome afterActivate;
    Outcome afterSupplyOperation;  // also the close request, which runs Power OFF
    bool activateOnly = false;     // a moment after "m9": the supply operations have none
};

QList<FaultCase> faultCases()
{
    const Outcome notDetected{false, {}, {}};
    const Outcome detected{true, {}, {}};
    return {
        {"no reply", Trouble::CableFault, {'I', Fault::silence()}, {'A', Fault::silence()}, notDetected, notDetected},
        // A run that ends in a failure detects nothing, even after the identity was accepted.
        {"no voltage reply", Trouble::CableFault, {'U', Fault::silence()}, {'U', Fault::silence()},
         {false, {}, blanksAreNoNumber}, {false, {}, blanksAreNoNumber}},
        {"truncated reply", Trouble::CableFault, {'I', Fault::truncate(5)}, {'A', Fault::truncate(3)}, notDetected,
         notDetected},
        {"garbled reply", Trouble::CableFault, {'I', Fault::replace("USBRV6O\r")}, {'U', Fault::replace("1x.4V\r")},
         notDetected, {false, {}, garbledIsNoNumber}},
        // Stray bytes after the identity, and after a supply command that has no reply: either
        // way they are read as the start of the next reply.
        {"extra bytes", Trouble::CableFault, {'I', Fault::append("xyz")}, {ownCommand, Fault::append("xyz")},
         notDetected, notDetected},
        {"reply later than its wait", Trouble::CableFault, {'I', Fault::late(700ms)}, {'A', Fault::late(700ms)},
         notDetected, notDetected},
        {"reply a little late", Trouble::CableFault, {'I', Fault::late(300ms)}, {'A', Fault::late(200ms)}, detected,
         detected},
        {"cable pulled out in the middle of a reply", Trouble::CableFault, {'I', Fault::unplugAfter(3)},
         {'A', Fault::unplugAfter(2)}, notDetected, notDetected},
        // Gone right after a supply command (Activate: "m9"); the pause that follows the
        // command is long enough for the port to vanish, and the next command is not sent:
        // that send only echoes the unplug, which the guidance tells (no box).
        {"cable pulled out after a command", Trouble::CableFault, {'9', Fault::unplugAfter(0)},
         {ownCommand, Fault::unplugAfter(0)}, notDetected, notDetected},
        {"cable pulled out before the click", Trouble::UnpluggedBefore, {}, {}, {false, portRemoved, {}},
         {false, portRemoved, {}}},
        // A supply operation whose port does not open changes nothing: the window goes on
        // showing the cable it had found, and its supply.
        {"port locked by another program", Trouble::PortLocked, {}, {}, {false, portInUse, {}},
         {true, portInUse, {}}},
        {"port held open by another program without a lock", Trouble::PortHeld, {}, {}, {false, portHeldByHolder, {}},
         {true, portHeldByHolder, {}}},
        {"port without permission", Trouble::NoPermission, {}, {}, {false, portForbidden, {}},
         {true, portForbidden, {}}},
        // Activate reads the line to decide whether to switch on: a line it cannot read is no
        // "off". The supply operations read it as they end.
        {"DSR line unreadable", Trouble::LineUnreadable, {}, {}, {false, {}, lineUnreadable, true},
         {false, {}, lineUnreadable}},
        // Failures once "m9" has gone out: the supply goes off again where the cable still
        // answers; where that switch-off cannot be read back, the window says the supply may
        // be on and switches it off at the close.
        {"voltage reply no number after the switch-on", Trouble::CableFault,
         {'U', Fault::replace("1x.4V\r"), 1, 1}, {}, {false, {}, garbledIsNoNumber, true}, {}, true},
        {"no voltage reply after the switch-on, nor after switching off again", Trouble::CableFault,
         {'U', Fault::silence(), -1, 1}, {}, {false, {}, blanksAreNoNumber, true}, {}, true},
        {"no state reply after the switch-on, the reset, nor after switching off again", Trouble::CableFault,
         {'A', Fault::silence(), -1, 1}, {}, {false, {}, {}, true}, {}, true},
        {"DSR line unreadable once the supply is on", Trouble::LineUnreadableWhileSupplyOn, {}, {},
         {false, {}, lineUnreadable, true}, {}, true},
    };
}

// A late reply that missed its wait is still due; waits until the cable has dropped it,
// so that it cannot land in the next operation.
void waitOutLateReplies(CableRig& rig, const ReplyFault& replyFault)
{
    if (replyFault.fault.kind != Fault::Kind::Delay)
        return;
    for (const sim::ReceivedCommand& command : rig.port->received()) {
        if (command.text.size() != 2 || command.text[1] != replyFault.letter)
            continue;
        const auto due = command.time + replyFault.fault.delay + 200ms;
        while (std::chrono::steady_clock::now() < due)
            QTest::qWait(20);
    }
}

// The user plugs the cable in again; it comes back under a new name, and the port list
// refresh (run here rather than waiting for its timer) picks the lone port.
void plugInAgain(CableRig& rig)
{
    rig.port.reset();
    rig.testbed.addUsbSerialAdapter("ttyUSB1", "TARVO K7");
    rig.port = std::make_unique<sim::CableOnPort>(rig.testbed, "ttyUSB1");
    rig.cable().setRelay(operationsRelay);
    rig.refreshPortList();
}

// The lines of a test run's output that tell what failed.
QString verdictLines(const QString& output)
{
    QStringList kept;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("FAIL!")) || trimmed.startsWith(QLatin1String("Actual"))
            || trimmed.startsWith(QLatin1String("Expected")) || trimmed.startsWith(QLatin1String("Loc:"))
            || trimmed.startsWith(QLatin1String("Totals")) || trimmed.startsWith(QLatin1String("(child")))
            kept << trimmed;
    }
    return kept.isEmpty() ? output.right(800) : kept.join(QLatin1Char('\n'));
}

// Runs the operation once more, as the user would after the fault; empty when it did its
// job and tidied up, otherwise what went wrong. The cable's state alone would not tell:
// the faulted command has often reached the cable already, so the run's own commands are
// checked too.
QString whatFailsOnTheNextRun(CableRig& rig, BoxWatch& boxes, const UserOperation& operation)
{
    if (!makeReady(rig, operation))
        return QStringLiteral("the operation cannot be started again");
    boxes.clear();
    const CableBefore cableBefore = lookAtCable(rig);
    rig.cable().clearRecord();
    operation.control(*rig.window)->setFocus();
    start(rig, operation);
    QStringList problems;
    const QString sent = rig.commands().join(QLatin1Char(' '));
    const QString expected = commandsOfAFaultlessRun(operation);
    if (sent != expected)
        problems << QStringLiteral("the cable received '%1', not '%2'").arg(sent, expected);
    problems << effectMissing(rig, operation, cableBefore) << boxes.messageTexts() << boxes.errorTexts()
             << leftBehind(*rig.window);
    problems.removeAll(QString());
    return problems.join(QStringLiteral("; "));
}

// Back to root at the end of a row, whatever happened in it, so that the testbed can go.
struct RootAtTheEnd {
    ~RootAtTheEnd() { unprivileged::becomeRootAgain(); }
};

}  // namespace

Q_DECLARE_METATYPE(Trouble)
Q_DECLARE_METATYPE(sim::Fault)

class FaultMatrixTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void faultDuringOperation_data();
    void faultDuringOperation();
};

// The first window of the process opens what Qt keeps for good (fonts, the platform);
// every row then starts from the same descriptors.
void FaultMatrixTest::initTestCase()
{
    CableRig rig;
    rig.cable().setRelay(operationsRelay);
    QVERIFY(makeReady(rig, {UserOperation::PowerOff}));
    start(rig, {UserOperation::PowerOff});
}

void FaultMatrixTest::faultDuringOperation_data()
{
    QTest::addColumn<UserOperation>("operation");
    QTest::addColumn<Trouble>("trouble");
    QTest::addColumn<char>("letter");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("times");
    QTest::addColumn<int>("skip");
    QTest::addColumn<bool>("detected");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("supplyOff");

    int row = 0;
    for (const FaultCase& faultCase : faultCases()) {
        for (const UserOperation& operation : allUserOperations()) {
            const bool activate = operation.kind == UserOperation::Activate;
            if (faultCase.activateOnly && !activate)
                continue;
            if (!tablepart::holdsRow(row++))
                continue;
            const ReplyFault& replyFault = activate ? faultCase.onActivate : faultCase.onSupplyOperation;
            const Outcome& outcome = activate ? faultCase.afterActivate : faultCase.afterSupplyOperation;
            const char letter = replyFault.letter == ownCommand ? operation.commandLetter() : replyFault.letter;
            const QString tag = QStringLiteral("%1, %2").arg(operation.name(), QLatin1String(faultCase.name));
            QTest::newRow(qPrintable(tag)) << operation << faultCase.trouble << letter << replyFault.fault
                                           << replyFault.times << replyFault.skip << outcome.detected
                                           << outcome.message << outcome.error << outcome.supplyOff;
        }
    }
}

void FaultMatrixTest::faultDuringOperation()
{
    QFETCH(UserOperation, operation);
    QFETCH(Trouble, trouble);
    QFETCH(char, letter);
    QFETCH(Fault, fault);
    QFETCH(int, times);
    QFETCH(int, skip);
    QFETCH(bool, detected);
    QFETCH(QString, message);
    QFETCH(QString, error);
    QFETCH(bool, supplyOff);

    if (trouble == Trouble::NoPermission && unprivileged::needsChild()) {
        QString output;
        const int status = unprivileged::runRowInChild(QTest::currentTestFunction(), QTest::currentDataTag(), output);
        const QString passed = QStringLiteral("PASS   : FaultMatrixTest::faultDuringOperation(%1)")
                                   .arg(QLatin1String(QTest::currentDataTag()));
        QVERIFY2(status == 0 && output.contains(passed), qPrintable(verdictLines(output)));
        return;
    }

    CableRig rig;
    rig.cable().setRelay(operationsRelay);
    RootAtTheEnd rootAtTheEnd;
    BoxWatch boxes(*rig.window);
    MainWindow& window = *rig.window;
    QVERIFY(makeReady(rig, operation));
    boxes.clear();
    const int descriptorsBefore = probes::nonSocketDescriptorCountAtRest();

    std::optional<PortLock> otherProgram;
    std::optional<PortHolder> programWithoutLock;
    std::optional<PullOutAfterCommand> pullOut;
    switch (trouble) {
    case Trouble::CableFault:
        rig.cable().injectFault(letter, fault, times, skip);
        if (fault.kind == Fault::Kind::UnplugMidReply && fault.count == 0)
            pullOut.emplace(rig, std::string{'m', letter});
        break;
    case Trouble::UnpluggedBefore:
        rig.port->unplug();
        break;
    case Trouble::PortLocked:
        otherProgram.emplace("/dev/ttyUSB0");
        QVERIFY(otherProgram->held());
        break;
    case Trouble::PortHeld:
        programWithoutLock.emplace(QStringLiteral("/dev/ttyUSB0"), *rig.testbed.modemLines("ttyUSB0"));
        QVERIFY(programWithoutLock->waitUntilHeld());
        break;
    case Trouble::NoPermission:
        // Root may open anything; the owner of the node only what its mode allows.
        QVERIFY(unprivileged::setPortMode(rig.testbed.rootDir(), "ttyUSB0", geteuid() == 0 ? 0600 : 0000));
        QVERIFY(unprivileged::becomeNobody());
        break;
    case Trouble::LineUnreadable:
        rig.testbed.modemLines("ttyUSB0")->setLineReadFailure([] { return true; });
        break;
    case Trouble::LineUnreadableWhileSupplyOn:
        rig.testbed.modemLines("ttyUSB0")->setLineReadFailure([&cable = rig.cable()] { return cable.supplyOn(); });
        break;
    }

    const qsizetype commandsBefore = rig.commands().size();
    operation.control(window)->setFocus();
    start(rig, operation);

    if (trouble != Trouble::CableFault && trouble != Trouble::LineUnreadable
        && trouble != Trouble::LineUnreadableWhileSupplyOn)
        QCOMPARE(rig.commands().size(), commandsBefore);  // a port that did not open got nothing
    QStringList messages = boxes.messageTexts();
    messages.replaceInStrings(QRegularExpression(QStringLiteral("\\(process \\d+\\)")), QStringLiteral("(process N)"));
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    // The close's switch-off that does not read the supply back off asks Retry or Cancel
    // (the answer here: Cancel), and its failure is told in that question, not in a box.
    const bool closing = operation.kind == UserOperation::CloseWithSupplyOn;
    const bool asked = closing && !boxes.questions.isEmpty();
    if (asked && !error.isEmpty()) {
        QVERIFY(boxes.errorTexts().isEmpty());
        QVERIFY2(boxes.questions.at(0).text.contains(error), qPrintable(boxes.questions.at(0).text));
    } else {
        QCOMPARE(boxes.errorTexts(), error.isEmpty() ? QStringList() : QStringList{error});
    }
    QVERIFY(boxes.everyCaptionIs(title));
    QVERIFY2(boxes.errorsReportedAfterCleanUp(), "an error box came before the operation had tidied up");
    QCOMPARE(bool(window.model().state().detected), detected);
    if (trouble == Trouble::NoPermission && operation.kind == UserOperation::Activate)
        QCOMPARE(rig.memo(), noPermissionMemo);  // not sent to another port: that would not help
    QCOMPARE(leftBehind(window), QString());
    // Whatever the fault, the cable's supply ends off, or the window keeps the port among
    // those its close switches off; then it does not send the user to another port either.
    // (A cable that was pulled out feeds nothing.)
    if (supplyOff)
        QVERIFY2(!rig.cable().supplyOn(), "the supply is still on");
    const bool remembered = window.model().state().portsSwitchedOn.count("ttyUSB0") != 0;
    if (rig.port->pluggedIn() && rig.cable().supplyOn())
        QVERIFY2(remembered, "the supply is on, and the window has forgotten it");
    if (remembered && !window.model().state().detected)
        QVERIFY2(rig.memo() != notDetectedMemo, "the supply may be on, and the window says: try an other port");
    if (closing)
        QVERIFY(!window.isVisible());  // switched off, or the user chose to close all the same

    otherProgram.reset();
    programWithoutLock.reset();
    // A pulled-out port's pseudo-terminal stays open in the testbed for the testbed's life.
    const int expectedDescriptors = descriptorsBefore + (rig.port->pluggedIn() ? 0 : 1);
    QCOMPARE(probes::nonSocketDescriptorCountAtRest(expectedDescriptors), expectedDescriptors);

    // The fault goes away; the same operation works again.
    rig.cable().clearFaults();
    if (rig.testbed.modemLines("ttyUSB0"))
        rig.testbed.modemLines("ttyUSB0")->setLineReadFailure(nullptr);
    waitOutLateReplies(rig, {letter, fault});
    if (!rig.port->pluggedIn())
        plugInAgain(rig);
    if (trouble == Trouble::NoPermission) {
        QVERIFY(unprivileged::becomeRootAgain());
        QVERIFY(unprivileged::setPortMode(rig.testbed.rootDir(), "ttyUSB0", 0666));
        QVERIFY(unprivileged::becomeNobody());
    }
    QCOMPARE(whatFailsOnTheNextRun(rig, boxes, operation), QString());
}

QTEST_MAIN(FaultMatrixTest)
#include "tst_fault_matrix.moc"
