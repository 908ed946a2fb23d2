// The supply operations end to end: voltage choice, Reset, Store Default and Power OFF
// through the real window and serial component, with the simulated cable on a umockdev port.
#include "ClickedLine.h"
#include "CableRig.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <optional>

using sim::Fault;
using sim::Relay;
using sim::Supply;

namespace {
const QString connectRelay = "Connect TARVO K7 cable to TARVO Rv60 protection relay, then click 'Activate' button.";
const QString linkUnchanged = " as before";  // the operation leaves linkPanel as Activate left it

using Operation = core::Operation;

// Identifies the cable (the relay decides whether Activate switches the supply on), then
// shows the expert controls. With pickedByUser the port entry is clicked first, so that it
// is the remembered choice when Power OFF treats it as picked again.
void prepareDetectedCable(CableRig& rig, Relay relay, bool pickedByUser = true)
{
    rig.cable().setRelay(relay);
    rig.showWindow();
    if (pickedByUser)
        rig.clickPortEntry(1);
    rig.activate();
    QVERIFY(rig.window->model().state().detected);
    rig.revealExpertControls();
    QVERIFY(controlsOf(*rig.window).supplyChoices->isVisible());
    rig.cable().clearRecord();
}

// Clicks the operation's control, focused first as a user's click leaves it.
void clickOperation(CableRig& rig, Operation operation, int item)
{
    QAbstractButton* control = rig.control(operation, item);
    QVERIFY(control->isVisible() && control->isEnabled());
    control->setFocus();
    QTest::mouseClick(control, Qt::LeftButton);
    QVERIFY(operationsOver(*rig.window));
}

// Activate on an unpowered phase 2 relay, the port clicked; `detected`: whether it must find
// the cable (a fault may keep it from reading the supply back).
void prepareDetectedCableOrNot(CableRig& rig, bool detected)
{
    rig.cable().setRelay(Relay::Phase2Unpowered);
    rig.showWindow();
    rig.clickPortEntry(1);
    rig.activate();
    QCOMPARE(rig.window->model().state().detected, detected);
    rig.revealExpertControls();
}

// Everything a turned-away operation must leave alone.
QStringList windowState(const CableRig& rig)
{
    const MainWindow& window = *rig.window;
    QStringList state;
    for (int panel = portPanel; panel <= identityPanel; ++panel)
        state << panelTextOf(window, StatusPanel(panel));
    state << rig.memo() << QString::number(window.model().state().detected)
          << lastClickedLine(window.model().state()) << QString::number(controlsOf(window).portRefreshTimer->isActive());
    const QList<const QWidget*> controls = {controlsOf(window).activateButton, controlsOf(window).resetButton, controlsOf(window).storeDefaultButton,
                                            controlsOf(window).powerOffButton,  controlsOf(window).exitButton,  controlsOf(window).supplyChoices};
    for (const QWidget* control : controls) {
        state << QStringLiteral("%1 enabled=%2 cursor=%3")
                     .arg(control->objectName())
                     .arg(control->isEnabled())
                     .arg(control->testAttribute(Qt::WA_SetCursor) ? int(control->cursor().shape()) : -1);
    }
    return state;
}

// Runs `step` once from inside a run, at the first look at the window's messages after the
// cable has received the run's first command (the record is cleared before the run). The
// window also looks at them while its open looks for other holders of the port.
class OnceWaiting {
public:
    OnceWaiting(CableRig& rig, std::function<void()> step)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this, &rig, step = std::move(step)] {
            if (!rig.window->model().state().busy || rig.port->received().empty())
                return;
            m_poll.stop();
            step();
        });
        m_poll.start(0);
    }

private:
    QTimer m_poll;
};

// The places where a run can break: a voltage reply that arrives but cannot be read as a number,
// an unplug during that reply, and an unplug after the supply command but before the status read.
enum class Failure { GarbledVoltage, PulledOutDuringVoltageReply, PulledOutAfterTheCommand };
}  // namespace

// QTest keeps column values in QVariant-like storage and needs these types registered for
// addColumn and QFETCH. The macro has to stand outside any namespace, hence its place after the
// anonymous one.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(sim::Fault)
Q_DECLARE_METATYPE(sim::Relay)
Q_DECLARE_METATYPE(Failure)

class SupplyCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void supplyThatMayBeOnStaysInView_data();
    void supplyThatMayBeOnStaysInView();
    void operationSendsItsCommandThenReadsTheStatus_data();
    void operationSendsItsCommandThenReadsTheStatus();
    void statusReadMovesTheChoiceWithoutASecondCommand_data();
    void statusReadMovesTheChoiceWithoutASecondCommand();
    void clickOnTheSelectedItemSendsNothing();
    void choiceIgnoredWhileTheProgramMovesTheSelection();
    void powerOffTreatsTheChosenPortAsPickedAgain_data();
    void powerOffTreatsTheChosenPortAsPickedAgain();
    void failedStatusReadLeavesTheCableUndetected_data();
    void failedStatusReadLeavesTheCableUndetected();
    void powerOffWhenThePortCannotBeOpened();
    void clickDuringAnotherOperationChangesNothing_data();
    void clickDuringAnotherOperationChangesNothing();
    void failureInTheMiddleOfARun_data();
    void failureInTheMiddleOfARun();
    void cablePulledOutWhileTheExpertControlsAreShown_data();
    void cablePulledOutWhileTheExpertControlsAreShown();
};

void SupplyCommandsTest::operationSendsItsCommandThenReadsTheStatus_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("item");
    QTest::addColumn<Supply>("storedDefault");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("power");
    QTest::addColumn<QString>("voltage");
    QTest::addColumn<QString>("link");  // linkUnchanged when the operation leaves linkPanel alone
    QTest::addColumn<int>("selection");

    // The relay runs on the cable's supply, which Activate has switched on at 10.4 V.
    const QString on = " Power  ON";
    const QString off = " Power OFF";
    QTest::newRow("Stop") << Operation::SupplyChoice << 0 << Supply::Off << "m0" << off << "  0.0V" << linkUnchanged << 0;
    QTest::newRow("4.5V") << Operation::SupplyChoice << 1 << Supply::Off << "m4" << on << "  4.5V" << linkUnchanged << 1;
    QTest::newRow("5.2V") << Operation::SupplyChoice << 2 << Supply::Off << "m5" << on << "  5.2V" << linkUnchanged << 2;
    QTest::newRow("5.5V") << Operation::SupplyChoice << 3 << Supply::Off << "m6" << on << "  5.5V" << linkUnchanged << 3;
    QTest::newRow("8V") << Operation::SupplyChoice << 4 << Supply::Off << "m8" << on << "  8.0V" << linkUnchanged << 4;
    QTest::newRow("10.4V") << Operation::SupplyChoice << 5 << Supply::Off << "m9" << on << " 10.4V" << linkUnchanged << 5;
    QTest::newRow("Reset back to a stored 10.4V")
        << Operation::Reset << -1 << Supply::V10_4 << "mR" << on << " 10.4V" << "  Connected" << -1;
    QTest::newRow("Reset back to a stored Stop")
        << Operation::Reset << -1 << Supply::Off << "mR" << off << "  0.0V" << " NOT Connected" << 0;
    QTest::newRow("Store Default") << Operation::StoreDefault << -1 << Supply::Off << "mE" << on << " 10.4V"
                                   << "  Connected" << -1;
    QTest::newRow("Power OFF") << Operation::PowerOff << -1 << Supply::Off << "m0" << off << "  0.0V" << linkUnchanged
                               << 0;
}

void SupplyCommandsTest::operationSendsItsCommandThenReadsTheStatus()
{
    QFETCH(Operation, operation);
    QFETCH(int, item);
    QFETCH(Supply, storedDefault);
    QFETCH(QString, command);
    QFETCH(QString, power);
    QFETCH(QString, voltage);
    QFETCH(QString, link);
    QFETCH(int, selection);

    CableRig rig;
    rig.cable().setStoredDefault(storedDefault);
    prepareDetectedCable(rig, Relay::Phase2Unpowered);
    QCOMPARE(rig.panel(powerPanel), QStringLiteral(" Power  ON"));
    QCOMPARE(controlsOf(*rig.window).supplyChoices->selectedIndex(), -1);
    const QString identity = rig.panel(identityPanel);
    const QString linkBefore = rig.panel(linkPanel);

    clickOperation(rig, operation, item);

    QCOMPARE(rig.commands().join(' '), command + " mA mU");
    QVERIFY(rig.dtrOffForEveryCommand());
    QCOMPARE(rig.panel(powerPanel), power);
    QCOMPARE(rig.panel(voltagePanel), voltage);
    QCOMPARE(rig.panel(linkPanel), link == linkUnchanged ? linkBefore : link);
    QCOMPARE(rig.panel(identityPanel), identity);
    QCOMPARE(rig.panel(portPanel), QStringLiteral(" ttyUSB0"));
    QCOMPARE(controlsOf(*rig.window).supplyChoices->selectedIndex(), selection);
    QVERIFY(rig.window->model().state().detected);
    QCOMPARE(controlsOf(*rig.window).powerOffButton->isEnabled(), power.contains("ON"));
    QCOMPARE(controlsOf(*rig.window).storeDefaultButton->isEnabled(), selection >= 0);
    QVERIFY(controlsOf(*rig.window).supplyChoices->isEnabled());
    QVERIFY(controlsOf(*rig.window).resetButton->isEnabled());
    QVERIFY(!rig.window->cableChannel().isOpen());
    QVERIFY(!rig.window->model().state().busy);
    QVERIFY(controlsOf(*rig.window).portRefreshTimer->isActive());
    QVERIFY(rig.prompter.messages.isEmpty());
    QVERIFY(rig.prompter.errors.isEmpty());
    QVERIFY(!rig.control(operation, item)->testAttribute(Qt::WA_SetCursor));  // hourglass gone
    if (operation == Operation::StoreDefault)
        QCOMPARE(rig.cable().storedDefault(), Supply::V10_4);
    if (operation == Operation::Reset)
        QCOMPARE(rig.cable().resetCount(), 1);
}

void SupplyCommandsTest::statusReadMovesTheChoiceWithoutASecondCommand_data()
{
    QTest::addColumn<Relay>("relay");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("stateReply");  // empty: the cable's own
    QTest::addColumn<QString>("commands");
    QTest::addColumn<int>("selection");
    QTest::addColumn<int>("selectionEvents");

    QTest::newRow("10.4V on a phase 1 relay that loads the supply to 5.5 V: choice cleared")
        << Relay::Phase1Unpowered << Operation::SupplyChoice << 5 << QString() << "m9 mA mU" << -1 << 1;
    QTest::newRow("8V answered by OFF: Stop selected")
        << Relay::Phase2Unpowered << Operation::SupplyChoice << 4 << "OFF\r" << "m8 mA mU" << 0 << 2;
    QTest::newRow("Reset back to a stored Stop: Stop selected")
        << Relay::Phase2Unpowered << Operation::Reset << -1 << QString() << "mR mA mU" << 0 << 1;
}

void SupplyCommandsTest::statusReadMovesTheChoiceWithoutASecondCommand()
{
    QFETCH(Relay, relay);
    QFETCH(Operation, operation);
    QFETCH(int, item);
    QFETCH(QString, stateReply);
    QFETCH(QString, commands);
    QFETCH(int, selection);
    QFETCH(int, selectionEvents);

    CableRig rig;
    prepareDetectedCable(rig, relay);
    QCOMPARE(controlsOf(*rig.window).supplyChoices->selectedIndex(), -1);
    if (!stateReply.isEmpty())
        rig.cable().injectFault('A', Fault::replace(stateReply.toStdString()));
    QSignalSpy selectionMoves(controlsOf(*rig.window).supplyChoices, &SupplyOptionGroup::itemSelected);

    clickOperation(rig, operation, item);

    QCOMPARE(rig.commands().join(' '), commands);
    QCOMPARE(controlsOf(*rig.window).supplyChoices->selectedIndex(), selection);
    // A selection moved by the program raises the group's event too; it is not a choice.
    QCOMPARE(selectionMoves.count(), selectionEvents);
    QVERIFY(rig.window->model().state().detected);
    QCOMPARE(controlsOf(*rig.window).storeDefaultButton->isEnabled(), selection >= 0);
}

void SupplyCommandsTest::clickOnTheSelectedItemSendsNothing()
{
    CableRig rig;
    prepareDetectedCable(rig, Relay::Phase2Unpowered);
    clickOperation(rig, Operation::SupplyChoice, 4);
    QCOMPARE(rig.commands().join(' '), QStringLiteral("m8 mA mU"));
    rig.cable().clearRecord();
    const QStringList before = windowState(rig);

    clickOperation(rig, Operation::SupplyChoice, 4);
    QTest::qWait(100);  // a run would have sent its command by now

    QVERIFY(rig.commands().isEmpty());
    QCOMPARE(controlsOf(*rig.window).supplyChoices->selectedIndex(), 4);
    QCOMPARE(windowState(rig), before);
}

// The status read moves the selection (OFF checks Stop): the program's own move sends
// nothing; the user's next choice goes out.
void SupplyCommandsTest::choiceIgnoredWhileTheProgramMovesTheSelection()
{
    CableRig rig;
    rig.cable().setRelay(Relay::Phase2OwnSupply);
    rig.showWindow();
    rig.revealExpertControls();
    rig.activate();

    QCOMPARE(rig.commands().join(' '), QStringLiteral("mI mV mA mU"));
    QCOMPARE(controlsOf(*rig.window).supplyChoices->selectedIndex(), 0);
    QVERIFY(!rig.window->model().state().busy);
    rig.cable().clearRecord();

    clickOperation(rig, Operation::SupplyChoice, 3);
    QCOMPARE(rig.commands().join(' '), QStringLiteral("m6 mA mU"));
}

void SupplyCommandsTest::powerOffTreatsTheChosenPortAsPickedAgain_data()
{
    QTest::addColumn<bool>("pickedByUser");
    QTest::addColumn<bool>("detected");
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QString>("power");

    // The refresh chose the lone port by itself: it was never the remembered choice.
    QTest::newRow("port chosen by the refresh") << false << false << QString() << " ---";
    // The remembered entry equals the chosen one, so picking it again changes nothing and the
    // result of the status read stays on display.
    QTest::newRow("port clicked by the user") << true << true << " USBRV60 V1.02 detected." << " Power OFF";
}

void SupplyCommandsTest::powerOffTreatsTheChosenPortAsPickedAgain()
{
    QFETCH(bool, pickedByUser);
    QFETCH(bool, detected);
    QFETCH(QString, identity);
    QFETCH(QString, power);

    CableRig rig;
    prepareDetectedCable(rig, Relay::Phase2Unpowered, pickedByUser);
    QVERIFY(!controlsOf(*rig.window).activateButton->isEnabled());  // the supply is on

    clickOperation(rig, Operation::PowerOff, -1);

    QCOMPARE(rig.commands().join(' '), QStringLiteral("m0 mA mU"));
    QVERIFY(!rig.cable().supplyOn());
    QCOMPARE(bool(rig.window->model().state().detected), detected);
    QCOMPARE(rig.panel(identityPanel), identity);
    QCOMPARE(rig.panel(powerPanel), power);
    // What the cable read back, before what to do next.
    QCOMPARE(rig.memo(), QString::fromStdString(window::supplyReadOffText("ttyUSB0", {core::SupplyState::Off, 0.0})));
    QCOMPARE(lastClickedLine(rig.window->model().state()), controlsOf(*rig.window).portList->item(1)->text());
    QVERIFY(controlsOf(*rig.window).activateButton->isEnabled());
    QVERIFY(!controlsOf(*rig.window).powerOffButton->isEnabled());
    QCOMPARE(controlsOf(*rig.window).supplyChoices->isEnabled(), detected);
    QVERIFY(!rig.window->model().state().busy);
    QVERIFY(!controlsOf(*rig.window).powerOffButton->testAttribute(Qt::WA_SetCursor));
}

void SupplyCommandsTest::failedStatusReadLeavesTheCableUndetected_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("item");
    QTest::addColumn<char>("letter");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("commands");

    QTest::newRow("8V, state reply lost") << Operation::SupplyChoice << 4 << 'A' << Fault::silence() << "m8 mA";
    QTest::newRow("Reset, state reply of 3 bytes") << Operation::Reset << -1 << 'A' << Fault::truncate(3) << "mR mA";
    QTest::newRow("Store Default, voltage reply without its carriage return")
        << Operation::StoreDefault << -1 << 'U' << Fault::truncate(5) << "mE mA mU";
    QTest::newRow("Power OFF, state reply garbled") << Operation::PowerOff << -1 << 'A' << Fault::replace("ONN\r")
                                                    << "m0 mA";
}

void SupplyCommandsTest::failedStatusReadLeavesTheCableUndetected()
{
    QFETCH(Operation, operation);
    QFETCH(int, item);
    QFETCH(char, letter);
    QFETCH(Fault, fault);
    QFETCH(QString, commands);

    CableRig rig;
    prepareDetectedCable(rig, Relay::Phase2Unpowered);
    rig.cable().injectFault(letter, fault);

    clickOperation(rig, operation, item);

    QCOMPARE(rig.commands().join(' '), commands);
    QCOMPARE(rig.notDetectedStateDeviation(), QString());
    QCOMPARE(rig.panel(identityPanel), QStringLiteral(" NOT detected."));
    QCOMPARE(controlsOf(*rig.window).supplyChoices->selectedIndex(), -1);
    QVERIFY(controlsOf(*rig.window).activateButton->isEnabled());
    QVERIFY(rig.prompter.errors.isEmpty());
}

void SupplyCommandsTest::powerOffWhenThePortCannotBeOpened()
{
    CableRig rig;
    prepareDetectedCable(rig, Relay::Phase2Unpowered);
    rig.port->unplug();  // gone before the click; the list has not caught up yet

    clickOperation(rig, Operation::PowerOff, -1);

    QCOMPARE(rig.prompter.messageTexts(), QStringList{"Serial port ttyUSB0 not available (maybe removed)..."});
    QCOMPARE(rig.prompter.messages.at(0).caption, QStringLiteral("Tarvo_K7_Power"));
    QVERIFY(rig.prompter.errors.isEmpty());
    QVERIFY(rig.commands().isEmpty());
    QCOMPARE(rig.window->model().state().detected, false);
    QVERIFY(controlsOf(*rig.window).activateButton->isEnabled());
    QCOMPARE(rig.memo(), connectRelay);
    QCOMPARE(rig.panel(powerPanel), QStringLiteral(" ---"));
    QVERIFY(!rig.window->model().state().busy);
}

void SupplyCommandsTest::clickDuringAnotherOperationChangesNothing_data()
{
    QTest::addColumn<Operation>("running");
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("optionClickedMeanwhile");
    QTest::addColumn<QString>("commands");

    QTest::newRow("during 8V") << Operation::SupplyChoice << 4 << 2 << "m8 mA mU";
    QTest::newRow("during Reset") << Operation::Reset << -1 << 1 << "mR mA mU";
    QTest::newRow("during Store Default") << Operation::StoreDefault << -1 << 5 << "mE mA mU";
    QTest::newRow("during Power OFF") << Operation::PowerOff << -1 << 3 << "m0 mA mU";
}

void SupplyCommandsTest::clickDuringAnotherOperationChangesNothing()
{
    QFETCH(Operation, running);
    QFETCH(int, item);
    QFETCH(int, optionClickedMeanwhile);
    QFETCH(QString, commands);

    CableRig rig;
    prepareDetectedCable(rig, Relay::Phase2Unpowered);
    rig.cable().injectFault('U', Fault::late(std::chrono::milliseconds(300)));
    MainWindow& window = *rig.window;
    QAbstractButton* runningControl = rig.control(running, item);

    QStringList before, after;
    int selectionMeanwhile = -2;
    OnceCommandArrived meanwhile(rig, "mU", [&] {
        QVERIFY(window.model().state().busy);
        QCOMPARE(runningControl->cursor().shape(), Qt::WaitCursor);
        before = windowState(rig);
        // The clicks reach the window whether or not the buttons are enabled meanwhile.
        const WindowControls controls(window);
        for (QPushButton* button :
             {controls.activateButton, controls.resetButton, controls.storeDefaultButton, controls.powerOffButton})
            emit button->clicked();
        QTest::mouseClick(controlsOf(window).supplyChoices->button(optionClickedMeanwhile), Qt::LeftButton);
        selectionMeanwhile = controlsOf(window).supplyChoices->selectedIndex();
        after = windowState(rig);
    });
    clickOperation(rig, running, item);

    QVERIFY(meanwhile.ran);
    QVERIFY(!before.isEmpty());
    QCOMPARE(after, before);
    QCOMPARE(selectionMeanwhile, optionClickedMeanwhile);
    QCOMPARE(rig.commands().join(' '), commands);
    QVERIFY(rig.prompter.messages.isEmpty());
    QVERIFY(rig.prompter.errors.isEmpty());
    QVERIFY(!runningControl->testAttribute(Qt::WA_SetCursor));
    QVERIFY(!window.model().state().busy);
    QVERIFY(!window.cableChannel().isOpen());
}

void SupplyCommandsTest::failureInTheMiddleOfARun_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("item");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("error");

    const QString notANumber = "The cable's voltage reading '1x.4' is not a number. Check its connection, then try again.";
    QTest::newRow("5.5V, garbled voltage reply") << Operation::SupplyChoice << 3 << Failure::GarbledVoltage << notANumber;
    QTest::newRow("Reset, garbled voltage reply") << Operation::Reset << -1 << Failure::GarbledVoltage << notANumber;
    QTest::newRow("Store Default, garbled voltage reply")
        << Operation::StoreDefault << -1 << Failure::GarbledVoltage << notANumber;
    QTest::newRow("Power OFF, garbled voltage reply")
        << Operation::PowerOff << -1 << Failure::GarbledVoltage << notANumber;
    // Pulled out: what fails after it only echoes the unplug, which the guidance tells; no box.
    QTest::newRow("Reset, cable pulled out during the voltage reply")
        << Operation::Reset << -1 << Failure::PulledOutDuringVoltageReply << QString();
    QTest::newRow("8V, cable pulled out before the status read")
        << Operation::SupplyChoice << 4 << Failure::PulledOutAfterTheCommand << QString();
}

void SupplyCommandsTest::failureInTheMiddleOfARun()
{
    QFETCH(Operation, operation);
    QFETCH(int, item);
    QFETCH(Failure, failure);
    QFETCH(QString, error);

    CableRig rig;
    prepareDetectedCable(rig, Relay::Phase2Unpowered);
    MainWindow& window = *rig.window;
    QAbstractButton* control = rig.control(operation, item);
    RecordingPrompter& errors = rig.prompter;
    QStringList atTheErrorBox;
    errors.onError = [&] {
        atTheErrorBox << QStringLiteral("open=%1").arg(window.cableChannel().isOpen())
                      << QStringLiteral("idle=%1").arg(!window.model().state().busy)
                      << QStringLiteral("hourglass=%1").arg(control->testAttribute(Qt::WA_SetCursor))
                      << QStringLiteral("detected=%1").arg(window.model().state().detected);
    };
    std::optional<OnceWaiting> pullOut;
    switch (failure) {
    case Failure::GarbledVoltage:
        rig.cable().injectFault('U', Fault::replace("1x.4V\r"));
        break;
    case Failure::PulledOutDuringVoltageReply:
        rig.cable().injectFault('U', Fault::unplugAfter(2));
        break;
    case Failure::PulledOutAfterTheCommand:
        // Pulled out in the pause after the supply command.
        pullOut.emplace(rig, [&] { rig.port->unplug(); });
        break;
    }

    clickOperation(rig, operation, item);

    if (error.isEmpty()) {
        QVERIFY(errors.errors.isEmpty());
        QVERIFY2(rig.memo().endsWith("\r\nThe cable on ttyUSB0 was unplugged."), qPrintable(rig.memo()));
    } else {
        QCOMPARE(errors.errorTexts(), QStringList{error});
        QCOMPARE(errors.errors.at(0).caption, QStringLiteral("Tarvo_K7_Power"));
        QCOMPARE(atTheErrorBox, (QStringList{"open=0", "idle=1", "hourglass=0", "detected=0"}));
    }
    QVERIFY(!window.cableChannel().isOpen());
    QVERIFY(!window.model().state().busy);
    QCOMPARE(window.model().state().detected, false);
    QCOMPARE(rig.panel(identityPanel), QStringLiteral(" NOT detected."));

    // The next click starts normally: the revealed controls are enabled again by the gesture.
    rig.cable().clearFaults();
    rig.cable().clearRecord();
    rig.revealExpertControls();
    clickOperation(rig, Operation::Reset, -1);
    if (rig.port->pluggedIn()) {
        QCOMPARE(rig.commands().join(' '), QStringLiteral("mR mA mU"));
        QVERIFY(window.model().state().detected);
        QCOMPARE(errors.errors.size(), 1);
    } else if (controlsOf(window).portList->selectedIndex() > 0) {
        // The cable is gone, the refresh has not noticed yet: the run reports the port it
        // cannot open.
        QCOMPARE(errors.messages.size(), 1);
        QVERIFY(errors.messages.at(0).text.endsWith(" not available (maybe removed)..."));
    } else {
        // The refresh found no port: nothing is opened, the user is sent to the plug.
        QVERIFY(errors.messages.isEmpty());
        QCOMPARE(rig.memo(), QStringLiteral("Please connect a TARVO K7 USB cable to an USB port..."));
    }
    QVERIFY(!window.model().state().busy);
}

void SupplyCommandsTest::cablePulledOutWhileTheExpertControlsAreShown_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("duringTheRun");  // else before the click, the list not caught up yet

    const QList<std::pair<const char*, std::pair<Operation, int>>> operations = {
        {"8V", {Operation::SupplyChoice, 4}},
        {"Reset", {Operation::Reset, -1}},
        {"Store Default", {Operation::StoreDefault, -1}},
        {"Power OFF", {Operation::PowerOff, -1}}};
    for (const auto& [name, operation] : operations) {
        QTest::addRow("%s, pulled out before the click", name) << operation.first << operation.second << false;
        QTest::addRow("%s, pulled out after the command", name) << operation.first << operation.second << true;
    }
}

// The port is gone: one message names the problem, the window goes back to the not-detected
// state, and once the port list has caught up it asks for a cable.
void SupplyCommandsTest::cablePulledOutWhileTheExpertControlsAreShown()
{
    QFETCH(Operation, operation);
    QFETCH(int, item);
    QFETCH(bool, duringTheRun);

    CableRig rig;
    prepareDetectedCable(rig, Relay::Phase2Unpowered);
    MainWindow& window = *rig.window;
    std::optional<OnceWaiting> pullOut;
    if (duringTheRun)
        pullOut.emplace(rig, [&] { rig.port->unplug(); });
    else
        rig.port->unplug();

    clickOperation(rig, operation, item);

    if (duringTheRun) {
        // The send that fails after it only echoes the unplug: the guidance tells it, no box.
        QVERIFY(rig.prompter.errors.isEmpty());
        QVERIFY(rig.prompter.messages.isEmpty());
        QVERIFY2(rig.memo().endsWith("\r\nThe cable on ttyUSB0 was unplugged."), qPrintable(rig.memo()));
    } else {
        QCOMPARE(rig.prompter.messageTexts(), QStringList{"Serial port ttyUSB0 not available (maybe removed)..."});
        QVERIFY(rig.prompter.errors.isEmpty());
    }
    QCOMPARE(rig.notDetectedStateDeviation(), QString());
    QVERIFY(!rig.panel(identityPanel).contains(" detected.") || rig.panel(identityPanel) == " NOT detected.");

    // The refresh notices the missing port (run here rather than waiting for its timer).
    rig.refreshPortList();
    QCOMPARE(controlsOf(window).portList->count(), 1);
    QCOMPARE(controlsOf(window).portList->selectedIndex(), 0);
    QCOMPARE(rig.memo(), QStringLiteral("Please connect a TARVO K7 USB cable to an USB port..."));
    QCOMPARE(rig.panel(identityPanel), QString());
    QVERIFY(!controlsOf(window).activateButton->isEnabled());
    QVERIFY(!controlsOf(window).resetButton->isEnabled());
    QCOMPARE(rig.prompter.messages.size() + rig.prompter.errors.size(), duringTheRun ? 0 : 1);
}

// The Qt window end to end: a supply this window switched on (or may have) stays in view,
// with Power OFF one click away, until a read-back shows it off.
void SupplyCommandsTest::supplyThatMayBeOnStaysInView_data()
{
    QTest::addColumn<QString>("story");
    QTest::addColumn<QString>("commands");  // after Activate
    QTest::addColumn<QString>("memo");      // at the end

    const QString readOff = QString::fromStdString(window::supplyReadOffText("ttyUSB0", {core::SupplyState::Off, 0.0}));
    // Every status read after "m9" unanswered: the supply may be on; Power OFF then reads it off.
    QTest::newRow("read-back unanswered, then Power OFF") << "unanswered" << "m0 mA mU" << readOff;
    // The placeholder chosen by a stray key: the guidance still names the port, and Power
    // OFF asks who answers there before it switches off.
    QTest::newRow("placeholder chosen, then Power OFF") << "placeholder" << "mI mV m0 mA mU" << readOff;
    // Stop reads back off: no longer "the cable powers the relay", and Activate is offered.
    QTest::newRow("Stop reads back off") << "stop" << "m0 mA mU" << readOff;
}

void SupplyCommandsTest::supplyThatMayBeOnStaysInView()
{
    QFETCH(QString, story);
    QFETCH(QString, commands);
    QFETCH(QString, memo);

    CableRig rig;
    if (story == "unanswered")
        rig.cable().injectFault('A', Fault::silence(), -1, 1);  // all but the first status read
    prepareDetectedCableOrNot(rig, story != "unanswered");
    MainWindow& window = *rig.window;
    if (story == "unanswered") {
        QCOMPARE(rig.memo(), QString::fromStdString(window::supplyMayBeOnText("ttyUSB0")));
        rig.cable().clearFaults();
    } else if (story == "placeholder") {
        rig.clickPortEntry(0);
        QCOMPARE(rig.memo(), QString::fromStdString(window::supplyLeftOnText("ttyUSB0")));
        QCOMPARE(rig.panel(powerPanel), QStringLiteral(" ---"));
    }
    QVERIFY(controlsOf(window).powerOffButton->isEnabled());
    rig.cable().clearRecord();

    if (story == "stop")
        clickOperation(rig, Operation::SupplyChoice, 0);
    else
        clickOperation(rig, Operation::PowerOff, -1);

    QCOMPARE(rig.commands().join(' '), commands);
    QVERIFY(!rig.cable().supplyOn());
    QCOMPARE(rig.memo(), memo);
    QVERIFY(!controlsOf(window).powerOffButton->isEnabled());
    QCOMPARE(controlsOf(window).activateButton->isEnabled(), story != "placeholder");  // with no port chosen, none
    QVERIFY(window.model().state().portsSwitchedOn.empty());
    QVERIFY(rig.prompter.messages.isEmpty() && rig.prompter.errors.isEmpty());
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(SupplyCommandsTest)
#include "tst_supply_commands.moc"
