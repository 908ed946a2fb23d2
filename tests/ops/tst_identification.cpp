// Activate end to end: the window, the serial component on a umockdev port, and the
// simulated cable with a relay behind it.
#include "ActivationScenarios.h"
#include "CableRig.h"
#include "WindowModel.h"

#include <QtTest>

using sim::Fault;
using sim::Relay;

using scenarios::notDetected;
using scenarios::Scenario;

namespace {
const QString connectRelay = "Connect TARVO K7 cable to TARVO Rv60 protection relay, then click 'Activate' button.";
}  // namespace

// Each test builds a CableRig of its own, shows the window and clicks Activate with a mouse event.
// The checks follow the click without a wait: the handler runs the whole operation and spins an
// event loop while replies are due, so the result is there when mouseClick returns.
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
    // Nothing here declares a column, so the shared function has to add the columns as well as the
    // rows. QFETCH finds a column by name and checks its type, so both must match what verdicts()
    // fetches.
    scenarios::addVerdictRows();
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
    scenarios::setUp(rig.cable(), scenario);
    rig.showWindow();
    QCOMPARE(rig.memo(), connectRelay);

    QTest::mouseClick(controlsOf(*rig.window).activateButton, Qt::LeftButton);
    QVERIFY(operationsOver(*rig.window));

    QCOMPARE(rig.commands().join(' '), expectedCommands);
    QVERIFY(rig.dtrOffForEveryCommand());
    const QString cause = scenarios::windowCauseLine(scenario, "ttyUSB0");
    QCOMPARE(rig.memo(), cause.isEmpty() ? expectedMemo : expectedMemo + "\r\n" + cause);
    QCOMPARE(bool(rig.window->model().state().detected), detected);
    QCOMPARE(rig.panel(identityPanel), identity);
    QCOMPARE(rig.panel(powerPanel), power);
    QCOMPARE(rig.prompter.beeps, beeps);
    QVERIFY(rig.prompter.messages.isEmpty());
    QVERIFY(rig.prompter.errors.isEmpty());
    QVERIFY(!rig.window->cableChannel().isOpen());
    QVERIFY(!rig.window->model().state().busy);
    QVERIFY(controlsOf(*rig.window).portRefreshTimer->isActive());
    // Power OFF is offered exactly while the cable's supply is on, as far as a status read
    // has shown it.
    QCOMPARE(controlsOf(*rig.window).powerOffButton->isEnabled(), detected && rig.cable().supplyOn());

    if (detected) {
        QCOMPARE(rig.panel(portPanel), QStringLiteral(" ttyUSB0"));
        QCOMPARE(rig.panel(linkPanel),
                 rig.cable().dsr() ? QStringLiteral("  Connected") : QStringLiteral(" NOT Connected"));
        QCOMPARE(rig.panel(voltagePanel).size(), 6);
        QCOMPARE(controlsOf(*rig.window).activateButton->isEnabled(), !power.contains("ON"));
        QVERIFY(controlsOf(*rig.window).supplyChoices->isEnabled());
        // Storing the default is not offered for a cable without a firmware version.
        QCOMPARE(controlsOf(*rig.window).storeDefaultButton->isEnabled(),
                 controlsOf(*rig.window).supplyChoices->selectedIndex() >= 0 && !identity.contains("proto"));
    } else {
        QCOMPARE(rig.panel(portPanel), QStringLiteral(" ---"));
        QCOMPARE(rig.panel(linkPanel), QStringLiteral(" ---"));
        QVERIFY(controlsOf(*rig.window).activateButton->isEnabled());
        QVERIFY(!controlsOf(*rig.window).supplyChoices->isEnabled());
    }
}

void IdentificationTest::portThatCannotBeOpened()
{
    CableRig rig;
    rig.showWindow();
    rig.port->unplug();  // gone before the click; the list has not caught up yet

    QTest::mouseClick(controlsOf(*rig.window).activateButton, Qt::LeftButton);
    QVERIFY(operationsOver(*rig.window));

    QCOMPARE(rig.prompter.messageTexts(), QStringList{"Serial port ttyUSB0 not available (maybe removed)..."});
    QCOMPARE(rig.prompter.messages.at(0).caption, QStringLiteral("Tarvo_K7_Power"));
    QCOMPARE(rig.window->model().state().detected, false);
    QCOMPARE(rig.panel(identityPanel), QStringLiteral(" NOT detected."));
    QCOMPARE(rig.memo(), notDetected + "\r\nttyUSB0 is not there.");
    QVERIFY(rig.commands().isEmpty());
    QVERIFY(!rig.window->model().state().busy);
}

// However far a run got, one that ended in a failure has detected nothing: the window
// shows the not-detected state behind the error box, expert controls disabled.
void IdentificationTest::failureInTheMiddleOfARun_data()
{
    QTest::addColumn<char>("letter");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("memo");

    const QString sendFailed = " Error while sending byte on serial port";
    const QString garbled = "The cable's voltage reading '1x.4' is not a number. Check its connection, then try again.";
    const QString noVoltage = "No voltage reading came from the cable. Check its connection, then try again.";
    // Under the not-detected text, the cause on a line of its own.
    const auto because = [](const QString& cause) { return notDetected + "\r\n" + cause; };
    const QString unplugged = because("The cable on ttyUSB0 was unplugged.");
    QTest::newRow("garbled voltage reply") << 'U' << Fault::replace("1x.4V\r") << garbled << because(garbled);
    QTest::newRow("no voltage reply") << 'U' << Fault::silence() << noVoltage << because(noVoltage);
    // No box: the run ends as for a cable that is not there, the line says why.
    QTest::newRow("garbled state reply")
        << 'A' << Fault::replace("X#A\r") << QString()
        << because("The TARVO K7 cable on ttyUSB0 answered, but its supply status could not be read.");
    // Gone once "mV" has arrived: the version reply never comes from a port that is gone,
    // which makes no prototype of the cable, and nothing more is sent.
    QTest::newRow("cable pulled out after \"mV\": no version, no prototype")
        << 'V' << Fault::unplugAfter(0) << QString() << unplugged;
    // Nor can the switch-off after it: a send that fails on a port that is gone only
    // echoes the unplug (no box), and a cable that is gone feeds nothing.
    QTest::newRow("cable pulled out after the switch-on: \"mA\" cannot be sent")
        << '9' << Fault::unplugAfter(0) << QString() << unplugged;
    QTest::newRow("cable pulled out during the identity reply") << 'I' << Fault::unplugAfter(3) << QString()
                                                                << unplugged;
}

void IdentificationTest::failureInTheMiddleOfARun()
{
    QFETCH(char, letter);
    QFETCH(Fault, fault);
    QFETCH(QString, error);
    QFETCH(QString, memo);

    CableRig rig;
    rig.cable().injectFault(letter, fault);
    rig.showWindow();
    rig.revealExpertControls();
    controlsOf(*rig.window).activateButton->setFocus();
    QStringList behindTheErrorBox;
    rig.prompter.onError = [&] {
        const MainWindow& window = *rig.window;
        behindTheErrorBox << QStringLiteral("detected=%1").arg(window.model().state().detected) << rig.panel(identityPanel)
                          << rig.panel(powerPanel)
                          << QStringLiteral("expert enabled=%1%2%3")
                                 .arg(controlsOf(window).supplyChoices->isEnabled())
                                 .arg(controlsOf(window).resetButton->isEnabled())
                                 .arg(controlsOf(window).storeDefaultButton->isEnabled());
    };

    QTest::mouseClick(controlsOf(*rig.window).activateButton, Qt::LeftButton);
    QVERIFY(operationsOver(*rig.window));

    QCOMPARE(rig.prompter.errorTexts(), error.isEmpty() ? QStringList() : QStringList{error});
    if (!error.isEmpty())
        QCOMPARE(behindTheErrorBox, (QStringList{"detected=0", " NOT detected.", " ---", "expert enabled=000"}));
    QCOMPARE(rig.window->model().state().detected, false);
    QCOMPARE(rig.panel(identityPanel), QStringLiteral(" NOT detected."));
    QCOMPARE(rig.memo(), memo);
    QVERIFY(!controlsOf(*rig.window).supplyChoices->isEnabled());
    QVERIFY(!controlsOf(*rig.window).resetButton->isEnabled());
    QVERIFY(controlsOf(*rig.window).activateButton->isEnabled());
    QVERIFY(!rig.window->cableChannel().isOpen());
    QVERIFY(!rig.window->model().state().busy);
    QVERIFY(controlsOf(*rig.window).portRefreshTimer->isActive());
    QCOMPARE(controlsOf(*rig.window).activateButton->cursor().shape(), Qt::ArrowCursor);

    // The next click starts normally.
    rig.cable().clearFaults();
    rig.cable().clearRecord();
    if (rig.port->pluggedIn()) {
        QTest::mouseClick(controlsOf(*rig.window).activateButton, Qt::LeftButton);
        QVERIFY(operationsOver(*rig.window));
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
    controlsOf(*rig.window).activateButton->setFocus();

    QStringList seenDuringTheWait;
    QTimer::singleShot(100, rig.window.get(), [&] {
        seenDuringTheWait << rig.memo() << rig.panel(identityPanel);
        QVERIFY(rig.window->model().state().busy);
        QCOMPARE(controlsOf(*rig.window).activateButton->cursor().shape(), Qt::WaitCursor);
        // The clicks reach the window whether or not the buttons are enabled meanwhile.
        emit controlsOf(*rig.window).activateButton->clicked();
        emit controlsOf(*rig.window).resetButton->clicked();
        seenDuringTheWait << rig.memo() << rig.panel(identityPanel);
        seenDuringTheWait << QString::number(controlsOf(*rig.window).activateButton->cursor().shape());
    });
    QTest::mouseClick(controlsOf(*rig.window).activateButton, Qt::LeftButton);
    QVERIFY(operationsOver(*rig.window));

    QCOMPARE(seenDuringTheWait.size(), 5);
    QCOMPARE(seenDuringTheWait.at(2), seenDuringTheWait.at(0));
    QCOMPARE(seenDuringTheWait.at(3), seenDuringTheWait.at(1));
    QCOMPARE(seenDuringTheWait.at(4), QString::number(Qt::WaitCursor));
    QCOMPARE(rig.commands().join(' '), QStringLiteral("mI mV mA mU"));
    QCOMPARE(controlsOf(*rig.window).activateButton->cursor().shape(), Qt::ArrowCursor);
}

QTEST_MAIN(IdentificationTest)
#include "tst_identification.moc"
