// Activate end to end: the window, the serial component on a umockdev port, and the
// simulated cable with a relay behind it.
#include "CableRig.h"

#include <QtTest>

using sim::Fault;
using sim::Relay;

namespace {
const QString notDetected = " TARVO K7 cable not detected on USB port.\r\nTry an other COM port...";
const QString connectRelay = "Connect TARVO K7 cable to TARVO Rv60 protection relay, then click 'Activate' button.";

// How the cable and what hangs on it are set up for one run.
enum class Scenario {
    SupplyAlreadyOn,
    Phase1OwnSupply,
    Phase2OwnSupply,
    OwnSupplyAt8_0,
    OwnSupplyAt8_1,
    OwnSupplyAt3_0,
    Phase2Unpowered,
    Phase1Unpowered,
    PoweredAt8_0,
    PoweredAt3_0,
    PoweredAt3_0WithoutDsr,
    ShortCircuit,
    NothingConnected,
    StatusAfterSwitchOnFails,
    StatusAfterResetFailsToo,
    PrototypeFirmware,
    WrongVersionForm,
    SilentCable,
    WrongIdentity,
    StateReplyTooShort,
};

void setUp(CableRig& rig, Scenario scenario)
{
    sim::SimulatedCable& cable = rig.cable();
    switch (scenario) {
    case Scenario::SupplyAlreadyOn:
        rig.presetSupply("m9");
        break;
    case Scenario::Phase1OwnSupply:
        cable.setRelay(Relay::Phase1OwnSupply);
        break;
    case Scenario::Phase2OwnSupply:
        cable.setRelay(Relay::Phase2OwnSupply);
        break;
    case Scenario::OwnSupplyAt8_0:
        cable.setOwnSupplyVoltage(8.0);
        break;
    case Scenario::OwnSupplyAt8_1:
        cable.setOwnSupplyVoltage(8.1);
        break;
    case Scenario::OwnSupplyAt3_0:
        cable.setOwnSupplyVoltage(3.0);
        break;
    case Scenario::Phase2Unpowered:
        cable.setRelay(Relay::Phase2Unpowered);
        break;
    case Scenario::Phase1Unpowered:
        cable.setRelay(Relay::Phase1Unpowered);
        break;
    case Scenario::PoweredAt8_0:
        cable.setPoweredReading(8.0, true);
        break;
    case Scenario::PoweredAt3_0:
        cable.setPoweredReading(3.0, true);
        break;
    case Scenario::PoweredAt3_0WithoutDsr:
        cable.setPoweredReading(3.0, false);
        break;
    case Scenario::ShortCircuit:
        cable.setRelay(Relay::ShortCircuit);
        break;
    case Scenario::NothingConnected:
        cable.setRelay(Relay::None);
        break;
    case Scenario::StatusAfterSwitchOnFails:
        cable.setRelay(Relay::Phase2Unpowered);
        cable.injectFault('A', Fault::silence(), 1, 1);  // the second state reply is lost
        break;
    case Scenario::StatusAfterResetFailsToo:
        cable.setRelay(Relay::Phase2Unpowered);
        cable.injectFault('A', Fault::silence(), -1, 1);
        break;
    case Scenario::PrototypeFirmware:
        cable.setRelay(Relay::Phase2OwnSupply);
        cable.setVersionReply(std::nullopt);
        break;
    case Scenario::WrongVersionForm:
        cable.setVersionReply("V1002\r");
        break;
    case Scenario::SilentCable:
        cable.injectFault('I', Fault::silence());
        break;
    case Scenario::WrongIdentity:
        cable.injectFault('I', Fault::replace("USBRV61\r"));
        break;
    case Scenario::StateReplyTooShort:
        cable.injectFault('A', Fault::truncate(3));
        break;
    }
}
}  // namespace

Q_DECLARE_METATYPE(Scenario)
Q_DECLARE_METATYPE(sim::Fault)

class IdentificationTest : public QObject {
    Q_OBJECT
private slots:
    void verdicts_data();
    void verdicts();
    void portThatCannotBeOpened();
    void failureInTheMiddleOfARun_data();
    void failureInTheMiddleOfARun();
    void clickWhileAnotherOperationRunsChangesNothing();
};

void IdentificationTest::verdicts_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QString>("expectedCommands");
    QTest::addColumn<QString>("expectedMemo");
    QTest::addColumn<bool>("detected");
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QString>("power");
    QTest::addColumn<int>("beeps");

    const QString statusOnly = "mI mV mA mU";
    const QString switchedOn = "mI mV mA mU m9 mA mU";
    const QString fallback = "mI mV mA mU m9 mA mU m0 mR mA mU";
    const QString version = " USBRV60 V1.02 detected.";
    const QString auxPhase1 = "Tarvo Rv60 phase 1 with auxiliary supply powered detected\r\n"
                              "TARVO K7 power not activated.\r\nSerial software can be used.";
    const QString auxPhase2 = "Tarvo Rv60 phase 2 with auxiliary supply powered\r\n"
                              "TARVO K7 power not activated.\r\nSerial software can be used.";
    const QString powersPhase1 = "TARVO K7 Cable powers Tarvo Rv60 Phase 1 Relay\r\nSerial software can be used.";
    const QString powersPhase2 = "TARVO K7 Cable powers Tarvo Rv60 Phase 2 Relay\r\nSerial software can be used.";

    QTest::newRow("supply already on") << Scenario::SupplyAlreadyOn << statusOnly
                                       << "TARVO K7 USB Cable already delivers power\r\nSerial software can be used."
                                       << true << version << " Power  ON" << 0;
    QTest::newRow("phase 1 relay with its own supply")
        << Scenario::Phase1OwnSupply << statusOnly << auxPhase1 << true << version << " Power OFF" << 0;
    QTest::newRow("phase 2 relay with its own supply")
        << Scenario::Phase2OwnSupply << statusOnly << auxPhase2 << true << version << " Power OFF" << 0;
    QTest::newRow("own supply at 8.0 V is phase 1")
        << Scenario::OwnSupplyAt8_0 << statusOnly << auxPhase1 << true << version << " Power OFF" << 0;
    QTest::newRow("own supply at 8.1 V is phase 2")
        << Scenario::OwnSupplyAt8_1 << statusOnly << auxPhase2 << true << version << " Power OFF" << 0;
    QTest::newRow("own supply at 3.0 V is unknown")
        << Scenario::OwnSupplyAt3_0 << statusOnly << "Unknown device connected" << true << version << " Power OFF"
        << 0;
    QTest::newRow("unpowered phase 2 relay")
        << Scenario::Phase2Unpowered << switchedOn << powersPhase2 << true << version << " Power  ON" << 0;
    QTest::newRow("unpowered phase 1 relay, one more status read")
        << Scenario::Phase1Unpowered << switchedOn + " mA mU" << powersPhase1 << true << version << " Power  ON"
        << 0;
    QTest::newRow("powered at exactly 8.0 V is phase 2")
        << Scenario::PoweredAt8_0 << switchedOn << powersPhase2 << true << version << " Power  ON" << 0;
    QTest::newRow("powered at exactly 3.0 V is phase 1")
        << Scenario::PoweredAt3_0 << switchedOn + " mA mU" << powersPhase1 << true << version << " Power  ON" << 0;
    QTest::newRow("powered at 3.0 V without DSR: not connected")
        << Scenario::PoweredAt3_0WithoutDsr << fallback
        << "TARVO K7 Cable not connected to Rv60 Relay... Please connect and retry" << true << version
        << " Power OFF" << 1;
    QTest::newRow("short circuit") << Scenario::ShortCircuit << fallback
                                   << "Short Circuit on USB Cable or internal default" << true << version
                                   << " Power OFF" << 1;
    QTest::newRow("nothing on the cable")
        << Scenario::NothingConnected << fallback
        << "TARVO K7 Cable not connected to Rv60 Relay... Please connect and retry" << true << version
        << " Power OFF" << 1;
    QTest::newRow("status after switch-on fails, after reset succeeds")
        << Scenario::StatusAfterSwitchOnFails << "mI mV mA mU m9 mA m0 mR mA mU"
        << "Short Circuit on USB Cable or internal default" << true << version << " Power OFF" << 1;
    QTest::newRow("status fails after switch-on and after reset")
        << Scenario::StatusAfterResetFailsToo << "mI mV mA mU m9 mA m0 mR mA" << notDetected << false
        << " NOT detected." << " ---" << 1;
    QTest::newRow("prototype firmware") << Scenario::PrototypeFirmware << statusOnly << auxPhase2 << true
                                        << " USBRV60 proto detected." << " Power OFF" << 0;
    QTest::newRow("version with a digit third")
        << Scenario::WrongVersionForm << "mI mV" << notDetected << false << " NOT detected." << " ---" << 0;
    QTest::newRow("no identity reply")
        << Scenario::SilentCable << "mI" << notDetected << false << " NOT detected." << " ---" << 0;
    QTest::newRow("another identity") << Scenario::WrongIdentity << "mI" << notDetected << false << " NOT detected."
                                      << " ---" << 0;
    QTest::newRow("state reply of 3 bytes: no voltage asked")
        << Scenario::StateReplyTooShort << "mI mV mA" << notDetected << false << " NOT detected." << " ---" << 0;
}

void IdentificationTest::verdicts()
{
    QFETCH(Scenario, scenario);
    QFETCH(QString, expectedCommands);
    QFETCH(QString, expectedMemo);
    QFETCH(bool, detected);
    QFETCH(QString, identity);
    QFETCH(QString, power);
    QFETCH(int, beeps);

    CableRig rig;
    setUp(rig, scenario);
    rig.showWindow();
    QCOMPARE(rig.memo(), connectRelay);

    QTest::mouseClick(rig.form->ButtonActivate, Qt::LeftButton);

    QCOMPARE(rig.commands().join(' '), expectedCommands);
    QVERIFY(rig.dtrOffForEveryCommand());
    QCOMPARE(rig.memo(), expectedMemo);
    QCOMPARE(bool(rig.form->CableDetected), detected);
    QCOMPARE(rig.panel(IdentityPanel), identity);
    QCOMPARE(rig.panel(PowerPanel), power);
    QCOMPARE(rig.prompter.beeps, beeps);
    QVERIFY(rig.prompter.messages.isEmpty());
    QVERIFY(rig.prompter.errors.isEmpty());
    QVERIFY(!rig.form->Comm1->IsOpen());
    QVERIFY(rig.form->IdleEvent->waitFor(0));
    QVERIFY(rig.form->Timer1->isActive());

    if (detected) {
        QCOMPARE(rig.panel(PortPanel), QStringLiteral(" ttyUSB0"));
        QCOMPARE(rig.panel(LinkPanel),
                 rig.cable().dsr() ? QStringLiteral("  Connected") : QStringLiteral(" NOT Connected"));
        QCOMPARE(rig.panel(VoltagePanel).size(), 6);
        QCOMPARE(rig.form->ButtonActivate->isEnabled(), !power.contains("ON"));
        QVERIFY(rig.form->RadioGroup1->isEnabled());
        // Storing the default is not offered for a cable without a firmware version.
        QCOMPARE(rig.form->ButtonDefault->isEnabled(),
                 rig.form->RadioGroup1->ItemIndex() >= 0 && !identity.contains("proto"));
    } else {
        QCOMPARE(rig.panel(PortPanel), QStringLiteral(" ---"));
        QCOMPARE(rig.panel(LinkPanel), QStringLiteral(" ---"));
        QVERIFY(rig.form->ButtonActivate->isEnabled());
        QVERIFY(!rig.form->RadioGroup1->isEnabled());
    }
}

void IdentificationTest::portThatCannotBeOpened()
{
    CableRig rig;
    rig.showWindow();
    rig.port->unplug();  // gone before the click; the list has not caught up yet

    QTest::mouseClick(rig.form->ButtonActivate, Qt::LeftButton);

    QCOMPARE(rig.prompter.messageTexts(), QStringList{"Serial port ttyUSB0 not available (maybe removed)..."});
    QCOMPARE(rig.prompter.messages.at(0).caption, QStringLiteral("Tarvo_K7_Power"));
    QCOMPARE(rig.form->CableDetected, 0);
    QCOMPARE(rig.panel(IdentityPanel), QStringLiteral(" NOT detected."));
    QCOMPARE(rig.memo(), notDetected);
    QVERIFY(rig.commands().isEmpty());
    QVERIFY(rig.form->IdleEvent->waitFor(0));
}

// However far a run got, one that ended in a failure has detected nothing: the window
// shows the not-detected state behind the error box, expert controls disabled.
void IdentificationTest::failureInTheMiddleOfARun_data()
{
    QTest::addColumn<char>("letter");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("error");

    const QString sendFailed = " Error while sending byte on serial port";
    QTest::newRow("garbled voltage reply") << 'U' << Fault::replace("1x.4V\r")
                                           << "'1x.4' is not a valid floating point value";
    QTest::newRow("no voltage reply") << 'U' << Fault::silence() << "'    ' is not a valid floating point value";
    // Gone once "mV" has arrived: the version wait runs out, and the status read cannot send.
    QTest::newRow("cable pulled out after \"mV\": \"mA\" cannot be sent")
        << 'V' << Fault::unplugAfter(0) << sendFailed;
    QTest::newRow("cable pulled out after the switch-on: \"mA\" cannot be sent")
        << '9' << Fault::unplugAfter(0) << sendFailed;
    QTest::newRow("cable pulled out during the identity reply") << 'I' << Fault::unplugAfter(3) << QString();
}

void IdentificationTest::failureInTheMiddleOfARun()
{
    QFETCH(char, letter);
    QFETCH(Fault, fault);
    QFETCH(QString, error);

    CableRig rig;
    rig.cable().injectFault(letter, fault);
    rig.showWindow();
    rig.revealExpertControls();
    rig.form->ButtonActivate->setFocus();
    QStringList behindTheErrorBox;
    rig.prompter.onError = [&] {
        const TForm1& form = *rig.form;
        behindTheErrorBox << QStringLiteral("detected=%1").arg(form.CableDetected) << rig.panel(IdentityPanel)
                          << rig.panel(PowerPanel)
                          << QStringLiteral("expert enabled=%1%2%3")
                                 .arg(form.RadioGroup1->isEnabled())
                                 .arg(form.ButtonReset->isEnabled())
                                 .arg(form.ButtonDefault->isEnabled());
    };

    QTest::mouseClick(rig.form->ButtonActivate, Qt::LeftButton);

    QCOMPARE(rig.prompter.errorTexts(), error.isEmpty() ? QStringList() : QStringList{error});
    if (!error.isEmpty())
        QCOMPARE(behindTheErrorBox, (QStringList{"detected=0", " NOT detected.", " ---", "expert enabled=000"}));
    QCOMPARE(rig.form->CableDetected, 0);
    QCOMPARE(rig.panel(IdentityPanel), QStringLiteral(" NOT detected."));
    QCOMPARE(rig.memo(), notDetected);
    QVERIFY(!rig.form->RadioGroup1->isEnabled());
    QVERIFY(!rig.form->ButtonReset->isEnabled());
    QVERIFY(rig.form->ButtonActivate->isEnabled());
    QVERIFY(!rig.form->Comm1->IsOpen());
    QVERIFY(rig.form->IdleEvent->waitFor(0));
    QVERIFY(rig.form->Timer1->isActive());
    QCOMPARE(rig.form->ButtonActivate->cursor().shape(), Qt::ArrowCursor);

    // The next click starts normally.
    rig.cable().clearFaults();
    rig.cable().clearRecord();
    if (rig.port->pluggedIn()) {
        QTest::mouseClick(rig.form->ButtonActivate, Qt::LeftButton);
        QCOMPARE(rig.commands().join(' '), QStringLiteral("mI mV mA mU m9 mA mU m0 mR mA mU"));
    }
}

// A second Activate while the first waits for a reply is turned away by the busy gate.
void IdentificationTest::clickWhileAnotherOperationRunsChangesNothing()
{
    CableRig rig;
    rig.cable().setRelay(Relay::Phase2OwnSupply);
    rig.cable().injectFault('I', Fault::late(std::chrono::milliseconds(200)));
    rig.showWindow();
    rig.form->ButtonActivate->setFocus();

    QStringList seenDuringTheWait;
    QTimer::singleShot(100, rig.form.get(), [&] {
        seenDuringTheWait << rig.memo() << rig.panel(IdentityPanel);
        QVERIFY(!rig.form->IdleEvent->waitFor(0));
        QCOMPARE(rig.form->ButtonActivate->cursor().shape(), Qt::WaitCursor);
        rig.form->ButtonActivateClick(rig.form->ButtonActivate);
        rig.form->ButtonResetClick(rig.form->ButtonReset);
        seenDuringTheWait << rig.memo() << rig.panel(IdentityPanel);
        seenDuringTheWait << QString::number(rig.form->ButtonActivate->cursor().shape());
    });
    QTest::mouseClick(rig.form->ButtonActivate, Qt::LeftButton);

    QCOMPARE(seenDuringTheWait.size(), 5);
    QCOMPARE(seenDuringTheWait.at(2), seenDuringTheWait.at(0));
    QCOMPARE(seenDuringTheWait.at(3), seenDuringTheWait.at(1));
    QCOMPARE(seenDuringTheWait.at(4), QString::number(Qt::WaitCursor));
    QCOMPARE(rig.commands().join(' '), QStringLiteral("mI mV mA mU"));
    QCOMPARE(rig.form->ButtonActivate->cursor().shape(), Qt::ArrowCursor);
}

QTEST_MAIN(IdentificationTest)
#include "tst_identification.moc"
