// The expert reveal, driven by real mouse events on the window, and the close: the close
// check that switches a running supply off first, a close during an operation, a
// termination signal and the end of the session, with the simulated cable on a umockdev
// port.
#include "CableRig.h"
#include "CaughtStandardError.h"

#include <QSignalSpy>
#include <QPointer>
#include <QtTest>

Q_DECLARE_METATYPE(core::Operation)

using sim::Fault;
using sim::Relay;

namespace {
constexpr int statusBarTop = 246;
constexpr int statusBarHeight = 19;
constexpr int revealedOuterWidth = 330 + 71 + 30;

QList<QWidget*> expertControls(MainWindow& window)
{
    return {controlsOf(window).supplyChoices, controlsOf(window).resetButton, controlsOf(window).storeDefaultButton};
}

// The mouse on the window itself: press, release and, for a double click, the second
// press that Qt reports as a double click, then its release.
void clickStatusBar(MainWindow& window, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, bool twice)
{
    const QPoint at(x, statusBarTop + statusBarHeight / 2);
    if (twice)
        QTest::mouseDClick(window.windowHandle(), button, modifiers, at);
    else
        QTest::mouseClick(window.windowHandle(), button, modifiers, at);
}

void ctrlDoubleClickOnVoltagePanel(MainWindow& window)
{
    clickStatusBar(window, Qt::LeftButton, Qt::ControlModifier, 226, true);
}

// How the supply stands when the close is requested.
enum class SupplyState { NoCableDetected, Off, On };

void prepare(CableRig& rig, SupplyState supply)
{
    rig.cable().setRelay(supply == SupplyState::On ? Relay::Phase2Unpowered : Relay::Phase2OwnSupply);
    rig.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    if (supply != SupplyState::NoCableDetected)
        rig.activate();
    rig.cable().clearRecord();
}

enum class CloseWay { CloseCall, WindowSystem, ExitButton, EscapeKey };

// Whether the window closed at once; a close check that switches a supply off runs on the
// session's worker, and the window goes at its end.
bool requestClose(MainWindow& window, CloseWay way)
{
    switch (way) {
    case CloseWay::CloseCall:
        return window.close();
    case CloseWay::WindowSystem:
        return window.windowHandle()->close();
    case CloseWay::ExitButton:
        QTest::mouseClick(controlsOf(window).exitButton, Qt::LeftButton);
        return !window.isVisible();
    case CloseWay::EscapeKey:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        return !window.isVisible();
    }
    return false;
}
}  // namespace

Q_DECLARE_METATYPE(SupplyState)
Q_DECLARE_METATYPE(CloseWay)

class ExpertAndClosingTest : public QObject {
    Q_OBJECT
private slots:
    void reveal_data();
    void reveal();
    void laterRevealKeepsTheWidthButEnablesAgain_data();
    void laterRevealKeepsTheWidthButEnablesAgain();
    void closeRequest_data();
    void closeRequest();
    void enterPressesTheDefaultButton_data();
    void enterPressesTheDefaultButton();
    void closeDuringAnOperationWaitsForItsEnd_data();
    void closeDuringAnOperationWaitsForItsEnd();
    void unattendedEndNeverWaitsForAClick_data();
    void unattendedEndNeverWaitsForAClick();
    void signalWhileAnErrorBoxIsOpen();
    void cancelledLogOffKeepsTheWindow();
    void failureDuringTheClosingPowerOff_data();
    void failureDuringTheClosingPowerOff();
};

void ExpertAndClosingTest::reveal_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("twice");
    QTest::addColumn<bool>("revealed");

    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    QTest::newRow("Ctrl double click at the left edge 205") << 205 << Qt::LeftButton << ctrl << true << true;
    QTest::newRow("Ctrl double click at the right edge 247") << 247 << Qt::LeftButton << ctrl << true << true;
    QTest::newRow("Ctrl double click at 204, power panel") << 204 << Qt::LeftButton << ctrl << true << false;
    QTest::newRow("Ctrl double click at 248, identity panel") << 248 << Qt::LeftButton << ctrl << true << false;
    QTest::newRow("double click without Ctrl") << 226 << Qt::LeftButton << none << true << false;
    QTest::newRow("Ctrl single click") << 226 << Qt::LeftButton << ctrl << false << false;
    QTest::newRow("Ctrl double click, right button") << 226 << Qt::RightButton << ctrl << true << false;
    QTest::newRow("Ctrl double click, middle button") << 226 << Qt::MiddleButton << ctrl << true << false;
    QTest::newRow("Ctrl+Shift double click") << 226 << Qt::LeftButton << (ctrl | Qt::ShiftModifier) << true << true;
    QTest::newRow("Ctrl+Alt double click") << 226 << Qt::LeftButton << (ctrl | Qt::AltModifier) << true << true;
}

void ExpertAndClosingTest::reveal()
{
    QFETCH(int, x);
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, twice);
    QFETCH(bool, revealed);

    CableRig rig;
    rig.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    MainWindow& window = *rig.window;
    QCOMPARE(controlsOf(window).statusBar->geometry(), QRect(0, statusBarTop, 380, statusBarHeight));
    const int designOuterWidth = window.frameGeometry().width();
    QVERIFY(designOuterWidth < revealedOuterWidth);
    const int height = window.frameGeometry().height();

    clickStatusBar(window, button, modifiers, x, twice);

    for (QWidget* control : expertControls(window)) {
        QCOMPARE(control->isVisible(), revealed);
        // No cable detected: the state rules had disabled them, the gesture enables them.
        QCOMPARE(control->isEnabled(), revealed);
    }
    QCOMPARE(window.frameGeometry().width(), revealed ? revealedOuterWidth : designOuterWidth);
    QCOMPARE(window.frameGeometry().height(), height);
    if (revealed) {
        // The bar stretches with the window; the identity panel takes the extra width.
        QCOMPARE(controlsOf(window).statusBar->width(), window.width());
        QCOMPARE(controlsOf(window).statusBar->panel(identityPanel)->geometry().right(), window.width() - 1);
        QVERIFY(window.rect().contains(controlsOf(window).supplyChoices->geometry()));
        QVERIFY(window.rect().contains(controlsOf(window).storeDefaultButton->geometry()));
    }
}

void ExpertAndClosingTest::laterRevealKeepsTheWidthButEnablesAgain_data()
{
    QTest::addColumn<int>("widerBy");  // outer width beyond the revealed one before the first gesture
    QTest::newRow("design width") << 0;
    QTest::newRow("already wider") << 69;
}

void ExpertAndClosingTest::laterRevealKeepsTheWidthButEnablesAgain()
{
    QFETCH(int, widerBy);

    CableRig rig;
    rig.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    MainWindow& window = *rig.window;
    if (widerBy > 0)
        window.setFixedWidth(revealedOuterWidth + widerBy - (window.frameGeometry().width() - window.width()));
    const int expectedWidth = revealedOuterWidth + widerBy;

    ctrlDoubleClickOnVoltagePanel(window);
    QCOMPARE(window.frameGeometry().width(), expectedWidth);

    // No cable detected: the next run of the state rules disables them again.
    rig.clickPortEntry(1);
    for (QWidget* control : expertControls(window)) {
        QVERIFY(control->isVisible());
        QVERIFY(!control->isEnabled());
    }

    ctrlDoubleClickOnVoltagePanel(window);

    for (QWidget* control : expertControls(window)) {
        QVERIFY(control->isVisible());
        QVERIFY(control->isEnabled());
    }
    QCOMPARE(window.frameGeometry().width(), expectedWidth);
}

void ExpertAndClosingTest::closeRequest_data()
{
    QTest::addColumn<SupplyState>("supply");
    QTest::addColumn<CloseWay>("way");
    QTest::addColumn<QString>("commands");

    QTest::newRow("supply on, close()") << SupplyState::On << CloseWay::CloseCall << "m0 mA mU";
    QTest::newRow("supply on, title bar close") << SupplyState::On << CloseWay::WindowSystem << "m0 mA mU";
    QTest::newRow("supply on, Exit button") << SupplyState::On << CloseWay::ExitButton << "m0 mA mU";
    QTest::newRow("supply on, Escape") << SupplyState::On << CloseWay::EscapeKey << "m0 mA mU";
    QTest::newRow("no cable detected, close()") << SupplyState::NoCableDetected << CloseWay::CloseCall << "";
    QTest::newRow("supply off, close()") << SupplyState::Off << CloseWay::CloseCall << "";
    QTest::newRow("supply off, title bar close") << SupplyState::Off << CloseWay::WindowSystem << "";
    QTest::newRow("supply off, Exit button") << SupplyState::Off << CloseWay::ExitButton << "";
    QTest::newRow("supply off, Escape") << SupplyState::Off << CloseWay::EscapeKey << "";
}

void ExpertAndClosingTest::closeRequest()
{
    QFETCH(SupplyState, supply);
    QFETCH(CloseWay, way);
    QFETCH(QString, commands);

    CableRig rig;
    prepare(rig, supply);
    MainWindow& window = *rig.window;
    const QString powerBefore = rig.panel(powerPanel);
    QCOMPARE(powerBefore.contains("ON"), supply == SupplyState::On);
    QCOMPARE(controlsOf(window).powerOffButton->isEnabled(), supply == SupplyState::On);
    controlsOf(window).portList->setFocus();

    // While the power-off runs, the window is still there and Exit holds the focus
    // (and so the hourglass).
    QStringList duringThePowerOff;
    OnceCommandArrived meanwhile(rig, "m0", [&] {
        duringThePowerOff << QStringLiteral("visible=%1").arg(window.isVisible())
                          << QStringLiteral("focus=%1").arg(window.focusWidget()->objectName())
                          << QStringLiteral("cursor=%1").arg(int(controlsOf(window).exitButton->cursor().shape()));
    });

    QCOMPARE(requestClose(window, way), commands.isEmpty());
    QVERIFY(operationsOver(window));

    QVERIFY(!window.isVisible());
    QCOMPARE(rig.commands().join(' '), commands);
    QCOMPARE(window.focusWidget(), controlsOf(window).exitButton);
    QVERIFY(!rig.cable().supplyOn());
    QVERIFY(rig.prompter.errors.isEmpty());
    QVERIFY(rig.prompter.messages.isEmpty());
    if (commands.isEmpty()) {
        QVERIFY(!meanwhile.ran);
        QCOMPARE(rig.panel(powerPanel), powerBefore);
    } else {
        QCOMPARE(duringThePowerOff,
                 (QStringList{"visible=1", "focus=exitButton", QStringLiteral("cursor=%1").arg(int(Qt::WaitCursor))}));
        QCOMPARE(controlsOf(window).exitButton->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!window.cableChannel().isOpen());
        QVERIFY(!window.model().state().busy);
    }
}

// Enter where no push button has the focus presses Activate while it is enabled, and
// nothing else; on a push button it presses that button.
void ExpertAndClosingTest::enterPressesTheDefaultButton_data()
{
    QTest::addColumn<bool>("activatedBefore");  // Activate is disabled once the supply is on
    QTest::addColumn<QString>("focused");       // the control's object name
    QTest::addColumn<QString>("commands");
    QTest::addColumn<bool>("windowStays");

    QTest::newRow("in the port list") << false << "portList" << "mI mV mA mU m9 mA mU" << true;
    QTest::newRow("in the guidance text") << false << "guidanceText" << "mI mV mA mU m9 mA mU" << true;
    QTest::newRow("on Activate") << false << "activateButton" << "mI mV mA mU m9 mA mU" << true;
    QTest::newRow("Activate disabled") << true << "portList" << "" << true;
    QTest::newRow("on Power OFF") << true << "powerOffButton" << "m0 mA mU" << true;
    QTest::newRow("on Exit") << true << "exitButton" << "m0 mA mU" << false;
}

void ExpertAndClosingTest::enterPressesTheDefaultButton()
{
    QFETCH(bool, activatedBefore);
    QFETCH(QString, focused);
    QFETCH(QString, commands);
    QFETCH(bool, windowStays);

    CableRig rig;
    prepare(rig, activatedBefore ? SupplyState::On : SupplyState::NoCableDetected);
    rig.cable().setRelay(Relay::Phase2Unpowered);
    MainWindow& window = *rig.window;
    QCOMPARE(controlsOf(window).activateButton->isEnabled(), !activatedBefore);
    auto* control = window.findChild<QWidget*>(focused);
    QVERIFY(control);
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Return);
    QVERIFY(operationsOver(window));
    QCOMPARE(rig.commands().join(' '), commands);
    QCOMPARE(window.isVisible(), windowStays);
    QVERIFY(rig.prompter.errors.isEmpty());
}

// A close asked for while an operation runs waits for the operation's end; then the close
// check runs as for an idle window and switches off a supply that is on, and the window
// goes. The cable's supply is off once the window has closed.
void ExpertAndClosingTest::closeDuringAnOperationWaitsForItsEnd_data()
{
    QTest::addColumn<core::Operation>("running");
    QTest::addColumn<int>("item");
    QTest::addColumn<CloseWay>("way");
    QTest::addColumn<QString>("closeAfter");  // the command after which the close is asked for
    QTest::addColumn<QString>("commands");

    const QString activated = "mI mV mA mU m9 mA mU";
    const QString switchedOff = " m0 mA mU";
    const CloseWay call = CloseWay::CloseCall;
    QTest::newRow("Activate, during the identification")
        << core::Operation::Activate << -1 << call << "mI" << activated + switchedOff;
    QTest::newRow("Activate, during the version read")
        << core::Operation::Activate << -1 << call << "mV" << activated + switchedOff;
    QTest::newRow("Activate, during the first status read")
        << core::Operation::Activate << -1 << call << "mA" << activated + switchedOff;
    QTest::newRow("Activate, after the switch-on, title bar")
        << core::Operation::Activate << -1 << CloseWay::WindowSystem << "m9" << activated + switchedOff;
    QTest::newRow("8V, during its pause") << core::Operation::SupplyChoice << 4 << call << "m8" << "m8 mA mU" + switchedOff;
    QTest::newRow("8V, during the read-back, title bar")
        << core::Operation::SupplyChoice << 4 << CloseWay::WindowSystem << "mA" << "m8 mA mU" + switchedOff;
    QTest::newRow("Stop: nothing left to switch off") << core::Operation::SupplyChoice << 0 << call << "m0" << "m0 mA mU";
    QTest::newRow("Reset back to the stored Stop") << core::Operation::Reset << -1 << call << "mR" << "mR mA mU";
    QTest::newRow("Store Default") << core::Operation::StoreDefault << -1 << call << "mE" << "mE mA mU" + switchedOff;
    QTest::newRow("Power OFF") << core::Operation::PowerOff << -1 << call << "m0" << "m0 mA mU";
}

void ExpertAndClosingTest::closeDuringAnOperationWaitsForItsEnd()
{
    QFETCH(core::Operation, running);
    QFETCH(int, item);
    QFETCH(CloseWay, way);
    QFETCH(QString, closeAfter);
    QFETCH(QString, commands);

    CableRig rig;
    rig.cable().setRelay(Relay::Phase2Unpowered);
    rig.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    MainWindow& window = *rig.window;
    if (running != core::Operation::Activate) {
        rig.activate();  // the supply is on at 10.4 V
        rig.revealExpertControls();
        rig.cable().clearRecord();
    }
    QAbstractButton* control = rig.control(running, item);
    control->setFocus();
    // The instant cable answers a status read at once: held back a little, the read lasts
    // long enough for the close to come inside it, however slow the machine.
    if (closeAfter == QStringLiteral("mA"))
        rig.cable().injectFault('A', sim::Fault::late(std::chrono::milliseconds(100)));

    bool closedAtOnce = true;
    QString guidanceMeanwhile;
    OnceCommandArrived meanwhile(rig, closeAfter, [&] {
        closedAtOnce = requestClose(window, way);
        guidanceMeanwhile = rig.memo();
    });
    QTest::mouseClick(control, Qt::LeftButton);
    QVERIFY(operationsOver(window));

    QVERIFY(meanwhile.ran);
    QVERIFY(!closedAtOnce);
    QCOMPARE(guidanceMeanwhile, QString::fromStdString(window::closeWhenDoneText));
    QVERIFY(!window.isVisible());
    QCOMPARE(rig.commands().join(' '), commands);
    QVERIFY(!rig.cable().supplyOn());
    QVERIFY(!window.cableChannel().isOpen());
    QVERIFY(!window.model().state().busy);
    QVERIFY(!control->testAttribute(Qt::WA_SetCursor));
    QVERIFY(!controlsOf(window).exitButton->testAttribute(Qt::WA_SetCursor));
    QVERIFY(rig.prompter.errors.isEmpty());
    QVERIFY(rig.prompter.messages.isEmpty());
}

// A termination signal whose switch-off fails (the cable's reading garbled, or the cable
// gone) ends the program all the same, with no box that waits for a click.
void ExpertAndClosingTest::unattendedEndNeverWaitsForAClick_data()
{
    QTest::addColumn<bool>("pulledOut");
    QTest::newRow("garbled read-back") << false;
    QTest::newRow("cable pulled out") << true;
}

void ExpertAndClosingTest::unattendedEndNeverWaitsForAClick()
{
    QFETCH(bool, pulledOut);

    CableRig rig;
    prepare(rig, SupplyState::On);
    MainWindow& window = *rig.window;
    if (pulledOut)
        rig.port->unplug();
    else
        rig.cable().injectFault('U', Fault::replace("1x.4V\r"));

    QSignalSpy end(&window, &MainWindow::endApproved);
    window.endProgram(window::CloseCause::Signal, 143);
    QVERIFY(operationsOver(window));
    QCOMPARE(end.count(), 1);
    QCOMPARE(end.at(0).at(0).toInt(), 143);

    QVERIFY(rig.prompter.errors.isEmpty());
    QVERIFY(rig.prompter.messages.isEmpty());
    // A switch-off not read back is tried again for a few seconds, as for a port held.
    if (!pulledOut)
        QCOMPARE(rig.commands().join(' '), QStringList(1 + window::closeRetryCount, "m0 mA mU").join(' '));
    QVERIFY(!window.cableChannel().isOpen());
}

// A termination signal while the error box of a run that failed is open: the window closes
// the box, the close runs as for a signal, and standard error gets what the box said, which
// nobody may have read.
void ExpertAndClosingTest::signalWhileAnErrorBoxIsOpen()
{
    CableRig rig;
    prepare(rig, SupplyState::On);
    MainWindow& window = *rig.window;
    rig.cable().injectFault('U', Fault::replace("1x.4V\r"), 1);  // the Power OFF's read-back only
    QSignalSpy end(&window, &MainWindow::endApproved);
    rig.prompter.onError = [&] {
        rig.prompter.onError = nullptr;
        window.endProgram(window::CloseCause::Signal, 143);
    };

    CaughtStandardError standardError;
    QTest::mouseClick(controlsOf(window).powerOffButton, Qt::LeftButton);
    QVERIFY(operationsOver(window));
    const QString told = standardError.text();

    QCOMPARE(rig.prompter.errors.size(), 1);
    const QString boxText = rig.prompter.errors.first().text;
    QVERIFY2(told.contains(boxText), qPrintable(told));
    QCOMPARE(end.count(), 1);
    QCOMPARE(end.at(0).at(0).toInt(), 143);
    QVERIFY(!window.cableChannel().isOpen());
}

// The session manager asks the program to save: the supply goes off, but the window stays
// until the session really ends. A cancelled log-off leaves it working, showing the supply
// off.
void ExpertAndClosingTest::cancelledLogOffKeepsTheWindow()
{
    CableRig rig;
    prepare(rig, SupplyState::On);
    MainWindow& window = *rig.window;

    window.endProgram(window::CloseCause::SessionEnd, 0);
    QVERIFY(operationsOver(window));

    QCOMPARE(rig.commands().join(' '), QStringLiteral("m0 mA mU"));
    QVERIFY(!rig.cable().supplyOn());
    QVERIFY(window.isVisible());
    QCOMPARE(rig.panel(powerPanel), QStringLiteral(" Power OFF"));
    QVERIFY(!controlsOf(window).powerOffButton->isEnabled());
    QVERIFY(controlsOf(window).activateButton->isEnabled());
    QVERIFY(rig.prompter.errors.isEmpty());

    rig.cable().clearRecord();
    rig.activate();
    QCOMPARE(rig.commands().join(' '), QStringLiteral("mI mV mA mU m9 mA mU"));
    QVERIFY(rig.cable().supplyOn());
}

void ExpertAndClosingTest::failureDuringTheClosingPowerOff_data()
{
    QTest::addColumn<CloseWay>("way");
    QTest::newRow("close()") << CloseWay::CloseCall;
    QTest::newRow("Exit button") << CloseWay::ExitButton;
}

// The close's switch-off is not read back (the voltage reply is no number): the supply may
// still be on. The user is asked, told why in the question itself; Retry switches off
// again and, read back off this time, the window closes.
void ExpertAndClosingTest::failureDuringTheClosingPowerOff()
{
    QFETCH(CloseWay, way);

    CableRig rig;
    prepare(rig, SupplyState::On);
    MainWindow& window = *rig.window;
    rig.cable().injectFault('U', Fault::replace("1x.4V\r"));
    rig.prompter.retryAnswers = {true};
    QStringList atTheQuestion;
    rig.prompter.onQuestion = [&] {
        atTheQuestion << QString::number(window.isVisible()) << QString::number(window.cableChannel().isOpen())
                      << QString::number(window.model().state().busy);
        rig.cable().clearFaults();
    };

    QVERIFY(!requestClose(window, way));
    QVERIFY(operationsOver(window));

    QVERIFY(!window.isVisible());
    QCOMPARE(atTheQuestion, (QStringList{"1", "0", "0"}));
    const window::SwitchOffMiss miss{
        "ttyUSB0", false, true, true, "The cable's voltage reading '1x.4' is not a number. Check its connection, then try again.", {}};
    QCOMPARE(rig.prompter.questions.size(), 1);
    QCOMPARE(rig.prompter.questions.at(0).text, QString::fromStdString(window::switchOffMissQuestion(miss)));
    QVERIFY(rig.prompter.errors.isEmpty());  // the question tells it: no box of its own
    QCOMPARE(rig.commands().join(' '), QStringLiteral("m0 mA mU m0 mA mU"));
    QVERIFY(!rig.cable().supplyOn());
    QVERIFY(!window.cableChannel().isOpen());
}

QTEST_MAIN(ExpertAndClosingTest)
#include "tst_expert_and_closing.moc"
