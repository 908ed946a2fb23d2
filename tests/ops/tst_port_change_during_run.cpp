// The port list stays clickable while an operation runs. A run's result belongs to the
// port it talked to: picking another port meanwhile leaves the window not detected on
// the new port, so no supply command can go to a device that was never identified.
#include "CableRig.h"

#include <QtTest>

using sim::Fault;
using sim::Relay;

namespace {
const QString connectRelay = "Connect TARVO K7 cable to TARVO Rv60 protection relay, then click 'Activate' button.";
constexpr int firstCable = 1;  // list entries: placeholder, ttyUSB0, ttyUSB1
constexpr int otherCable = 2;

using Operation = core::Operation;
constexpr int choice8V = 4;  // the supply option these tests choose

// Two cables plugged in; the first is picked, identified (the relay decides whether its
// supply goes on) and the expert controls are shown.
void prepareFirstCableDetected(CableRig& rig, Relay relay)
{
    rig.cable().setRelay(relay);
    rig.plugOtherCable().cable().setRelay(Relay::Phase2Unpowered);
    rig.window->show();
    QCOMPARE(controlsOf(*rig.window).portList->count(), 3);
    rig.clickPortEntry(firstCable);
    rig.activate();
    QVERIFY(rig.window->model().state().detected);
    rig.revealExpertControls();
    rig.cable().clearRecord();
}

// The guidance when the run left the first cable's supply on: the close switches it off.
const QString supplyLeftOn = QString::fromStdString(window::supplyLeftOnText("ttyUSB0"));

// The window as the user sees it after picking a port that has not been activated yet.
void verifyNotDetectedOnTheOtherPort(CableRig& rig, const QString& guidance = connectRelay)
{
    MainWindow& window = *rig.window;
    QCOMPARE(controlsOf(window).portList->selectedIndex(), otherCable);
    QCOMPARE(rig.notDetectedStateDeviation(), QString());
    QCOMPARE(rig.panel(identityPanel), QString());
    QCOMPARE(rig.memo(), guidance);
    QVERIFY(controlsOf(window).activateButton->isEnabled());
    QVERIFY(rig.prompter.messages.isEmpty());
    QVERIFY(rig.prompter.errors.isEmpty());
}

// The user tries every supply control on the newly picked port: none may reach it. (Power
// OFF stays offered for a supply this window left on at the first port, and switches that
// one off, asking first who answers there.)
const QString switchedOffWhereLeftOn = QStringLiteral(" mI mV m0 mA mU");
void verifyNoSupplyCommandReachesTheOtherPort(CableRig& rig)
{
    for (Operation operation : {Operation::SupplyChoice, Operation::Reset, Operation::StoreDefault, Operation::PowerOff}) {
        QTest::mouseClick(rig.control(operation, choice8V), Qt::LeftButton);
        QVERIFY(operationsOver(*rig.window));
    }
    QTest::qWait(100);  // a run would have sent its command by now
    QCOMPARE(rig.otherPort->commands(), std::vector<std::string>{});
}

// Activating the new port is what the user does next, and it works as usual.
void verifyTheOtherPortActivates(CableRig& rig)
{
    rig.activate();
    QCOMPARE(rig.otherPort->commands().front(), std::string("mI"));
    QVERIFY(rig.window->model().state().detected);
    QCOMPARE(rig.panel(portPanel), QStringLiteral(" ttyUSB1"));
    QCOMPARE(rig.panel(powerPanel), QStringLiteral(" Power  ON"));
}
}  // namespace

Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(sim::Relay)

class PortChangeDuringRunTest : public QObject {
    Q_OBJECT
private slots:
    void activateResultStaysWithItsPort_data();
    void activateResultStaysWithItsPort();
    void supplyOperationResultStaysWithItsPort_data();
    void supplyOperationResultStaysWithItsPort();
    void supplyLeftOnElsewhereIsSwitchedOffAtTheClose();
};

void PortChangeDuringRunTest::activateResultStaysWithItsPort_data()
{
    QTest::addColumn<Relay>("relay");
    QTest::addColumn<char>("lateReply");
    QTest::addColumn<QString>("commandBeforeTheClick");
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QString>("guidance");

    QTest::newRow("picked during the identity wait")
        << Relay::Phase2OwnSupply << 'I' << "mI" << "mI mV mA mU" << connectRelay;
    QTest::newRow("picked during the status read")
        << Relay::Phase2OwnSupply << 'U' << "mU" << "mI mV mA mU" << connectRelay;
    // The run goes on with the port it opened: the first cable's supply is switched on, and
    // the user is told so.
    QTest::newRow("picked during the switch-on")
        << Relay::Phase2Unpowered << '9' << "m9" << "mI mV mA mU m9 mA mU" << supplyLeftOn;
}

void PortChangeDuringRunTest::activateResultStaysWithItsPort()
{
    QFETCH(Relay, relay);
    QFETCH(char, lateReply);
    QFETCH(QString, commandBeforeTheClick);
    QFETCH(QString, commands);
    QFETCH(QString, guidance);

    CableRig rig;
    // A relay of its own keeps Activate enabled after the first run; the unpowered one
    // is switched off again so that Activate can run a second time.
    prepareFirstCableDetected(rig, Relay::Phase2OwnSupply);
    rig.cable().setRelay(relay);
    rig.cable().injectFault(lateReply, Fault::late(std::chrono::milliseconds(200)));
    QVERIFY(controlsOf(*rig.window).activateButton->isEnabled());
    QVERIFY(controlsOf(*rig.window).resetButton->isEnabled());

    OnceCommandArrived meanwhile(rig, commandBeforeTheClick, [&] { rig.clickPortEntry(otherCable); });
    rig.activate();

    QVERIFY(meanwhile.ran);
    QCOMPARE(rig.commands().join(' '), commands);
    verifyNotDetectedOnTheOtherPort(rig, guidance);
    verifyNoSupplyCommandReachesTheOtherPort(rig);
    // Nor the first port, which is no longer picked, but for the switch-off of its supply.
    QCOMPARE(rig.commands().join(' '), commands + (guidance == supplyLeftOn ? switchedOffWhereLeftOn : QString()));
    verifyTheOtherPortActivates(rig);
}

void PortChangeDuringRunTest::supplyOperationResultStaysWithItsPort_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("commands");
    QTest::addColumn<QString>("guidance");

    // Activate switched the first cable's supply on; what the run read there decides
    // whether the user is told that it is still on.
    QTest::newRow("8V") << Operation::SupplyChoice << "m8 mA mU" << supplyLeftOn;
    // Read back off: the guidance says so, naming the port.
    const QString readOff = QString::fromStdString(window::supplyReadOffText("ttyUSB0", {core::SupplyState::Off, 0.0}));
    QTest::newRow("Reset back to the stored Stop") << Operation::Reset << "mR mA mU" << readOff;
    QTest::newRow("Store Default") << Operation::StoreDefault << "mE mA mU" << supplyLeftOn;
    QTest::newRow("Power OFF") << Operation::PowerOff << "m0 mA mU" << readOff;
}

void PortChangeDuringRunTest::supplyOperationResultStaysWithItsPort()
{
    QFETCH(Operation, operation);
    QFETCH(QString, commands);
    QFETCH(QString, guidance);

    CableRig rig;
    prepareFirstCableDetected(rig, Relay::Phase2Unpowered);
    rig.cable().injectFault('U', Fault::late(std::chrono::milliseconds(200)));
    QAbstractButton* control = rig.control(operation, choice8V);
    QVERIFY(control->isEnabled());

    OnceCommandArrived meanwhile(rig, "mU", [&] { rig.clickPortEntry(otherCable); });
    control->setFocus();
    QTest::mouseClick(control, Qt::LeftButton);
    QVERIFY(operationsOver(*rig.window));

    QVERIFY(meanwhile.ran);
    QCOMPARE(rig.commands().join(' '), commands);
    verifyNotDetectedOnTheOtherPort(rig, guidance);
    QVERIFY(!control->testAttribute(Qt::WA_SetCursor));
    verifyNoSupplyCommandReachesTheOtherPort(rig);
    QCOMPARE(rig.commands().join(' '), commands + (guidance == supplyLeftOn ? switchedOffWhereLeftOn : QString()));
    verifyTheOtherPortActivates(rig);
}

// The supply that Activate switched on at the first port while the user picked the other
// one: the close check asks that a TARVO K7 still answers there, then switches it off,
// although the window shows the other port.
void PortChangeDuringRunTest::supplyLeftOnElsewhereIsSwitchedOffAtTheClose()
{
    CableRig rig;
    prepareFirstCableDetected(rig, Relay::Phase2OwnSupply);
    rig.cable().setRelay(Relay::Phase2Unpowered);
    rig.cable().injectFault('9', Fault::late(std::chrono::milliseconds(200)));
    OnceCommandArrived meanwhile(rig, "m9", [&] { rig.clickPortEntry(otherCable); });
    rig.activate();
    QVERIFY(meanwhile.ran);
    QVERIFY(rig.cable().supplyOn());
    QCOMPARE(rig.memo(), supplyLeftOn);
    QVERIFY(controlsOf(*rig.window).powerOffButton->isEnabled());  // for the first port, not the shown one
    rig.cable().clearRecord();

    rig.window->close();
    QVERIFY(operationsOver(*rig.window));
    QVERIFY(!rig.window->isVisible());

    QCOMPARE(rig.commands().join(' '), QStringLiteral("mI mV m0 mA mU"));
    QVERIFY(!rig.cable().supplyOn());
    QCOMPARE(rig.otherPort->commands(), std::vector<std::string>{});
    QVERIFY(rig.prompter.errors.isEmpty());
    QVERIFY(rig.prompter.messages.isEmpty());
}

QTEST_MAIN(PortChangeDuringRunTest)
#include "tst_port_change_during_run.moc"
