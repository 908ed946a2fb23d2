// The window's model without any window: the state rules, the port list's decisions, the
// busy gate and the close policy, as tables.
#include "CableProtocol.h"
#include "FailureLine.h"
#include "GuidanceTexts.h"
#include "ModelProgress.h"
#include "SupplyTable.h"
#include "Verdict.h"
#include "WindowModel.h"

#include <QtTest>

#include <functional>

using namespace window;

using Ports = std::vector<ports::PortEntry>;
Q_DECLARE_METATYPE(Ports)

namespace {
const ports::PortEntry usb0{"ttyUSB0", "TARVO K7"};
const ports::PortEntry usb1{"ttyUSB1", "FT232R USB UART"};

// The same port as the listing may give it another time, in capitals.
ports::PortEntry inCapitals(ports::PortEntry port)
{
    for (std::string* text : {&port.name, &port.description})
        for (char& c : *text)
            c = char(std::toupper(static_cast<unsigned char>(c)));
    return port;
}

// The supply state a test names as the panel shows it: " ON" or "OFF".
core::SupplyState stateNamed(const std::string& powerState)
{
    return powerState == " ON" ? core::SupplyState::On : core::SupplyState::Off;
}

// Hands the model a run's end as the session does, with what the run means
// (core::meaningOf). The test names the rest itself: whether the run raised, the cause line
// (none unless given) and whether its cable is gone.
Requests finished(WindowModel& model, const OperationRequest& request, const core::CableRun& run, bool failed,
                  const std::string& causeLine = {}, bool cableGone = false)
{
    core::RunFacts facts{run, request.operation, request.supplyItem, request.identifyFirst};
    if (failed)
        facts.raised = std::make_exception_ptr(std::runtime_error("the run failed"));
    facts.toldElsewhere = true;
    core::RunMeaning meaning = core::meaningOf(facts);
    if (!causeLine.empty())
        meaning.failure = core::RunFailure{core::FailureCause::Stopped, run.port, causeLine};
    meaning.cableGone = cableGone;
    return model.operationFinished(request, run, meaning);
}

// A run that found the cable with its supply as given.
core::CableRun foundRun(const std::string& port, const std::string& powerState, core::Verdict verdict)
{
    core::CableRun run;
    run.port = port;
    run.opened = true;
    run.detected = true;
    run.identified = true;
    run.identity = "USBRV60";
    run.version = "V1.02";
    run.supply = core::SupplyReading{stateNamed(powerState), powerState == " ON" ? 10.4 : 0.0};
    run.dsr = true;
    run.verdict = verdict;
    return run;
}

// The close's switch-off: "m0" went out and the supply reads back off.
core::CableRun switchedOff(const std::string& port)
{
    core::CableRun run = foundRun(port, "OFF", core::Verdict::NotDetected);
    run.supplyCommandSent = true;
    return run;
}

// A model with `entries` listed, line `line` chosen by the user, and Activate run on it
// with `powerState` found.
WindowModel detectedOn(const Ports& entries, int line, const std::string& powerState)
{
    WindowModel model;
    model.portsListed(entries);
    model.portChosen(line);
    const std::optional<OperationRequest> request = model.activateClicked();
    QTEST_ASSERT(request);
    const core::Verdict verdict = powerState == " ON" ? core::Verdict::PowersPhase2 : core::Verdict::OwnSupplyPhase2;
    // As the run reports them before it ends.
    model.supplyMeasured(stateNamed(powerState), powerState == " ON" ? 10.4 : 0.0);
    model.linkFound(true);
    finished(model, *request, foundRun(request->port, powerState, verdict), false);
    return model;
}

// Puts a request into one comparable text, so that a table cell can also say "none". A request for
// ttyUSB0 reads "ttyUSB0 identify+off" when the cable must be identified before the switch-off,
// otherwise "ttyUSB0 off".
QString describe(const std::optional<OperationRequest>& request)
{
    if (!request)
        return QStringLiteral("none");
    return QString::fromStdString(request->port) + (request->identifyFirst ? QStringLiteral(" identify+off")
                                                                            : QStringLiteral(" off"));
}
}  // namespace

class WindowModelTest : public QObject {
    Q_OBJECT
private slots:
    void runEndSaysWhy_data();
    void runEndSaysWhy();
    void noPortCauseFollowsTheGuidance();
    void portListDecisions_data();
    void portListDecisions();
    void steadyPortsChangeNothing();
    void portGoesByTheNameItIsListedBy();
    void stateRules_data();
    void stateRules();
    void supplyChoiceFollowsTheMeasurement_data();
    void supplyChoiceFollowsTheMeasurement();
    void busyGate_data();
    void busyGate();
    void runOnAnotherPort();
    void supplyThatMayBeOnIsSaid_data();
    void supplyThatMayBeOnIsSaid();
    void mayBeOnAfterEveryOperation_data();
    void mayBeOnAfterEveryOperation();
    void readBackOtherThanAskedIsSaid_data();
    void readBackOtherThanAskedIsSaid();
    void doubtEndsWhenTheSupplyReadsBackOff_data();
    void doubtEndsWhenTheSupplyReadsBackOff();
    void supplyLeftOnShowsWhateverIsChosen();
    void supplyCommandsAskWhoAnswersFirst_data();
    void supplyCommandsAskWhoAnswersFirst();
    void closePolicy_data();
    void closePolicy();
    void closeRequestedDuringARun_data();
    void closeRequestedDuringARun();
    void sessionEndThatGoesOn();
    void whatTheCloseCheckSwitchesOff_data();
    void whatTheCloseCheckSwitchesOff();
    void closeSwitchOffThatMissesTheCable_data();
    void closeSwitchOffThatMissesTheCable();
    void closeSwitchOffNotReadBack_data();
    void closeSwitchOffNotReadBack();
    void closeForgetsACableThatIsGone();
    void reportsReachTheModelBeforeTheView();
};

// Listing `before`, the user picks line `clicked` (-1: no click), then the ports become
// `after`.
void WindowModelTest::portListDecisions_data()
{
    QTest::addColumn<Ports>("before");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<Ports>("after");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("guidance");
    QTest::addColumn<bool>("activate");

    const ports::PortEntry u0 = usb0;
    const ports::PortEntry u1 = usb1;
    const QString connectRelay = QString::fromStdString(core::connectRelayText);
    const QString selectRight = QString::fromStdString(core::selectRightPortText);
    const QString connectCable = QString::fromStdString(core::connectCableText);
    const QString selectCable = QString::fromStdString(core::selectCableText);

    QTest::newRow("first listing, no port") << Ports() << -1 << Ports() << 0 << connectCable << false;
    QTest::newRow("first listing, a lone cable is picked") << Ports() << -1 << Ports{u0} << 1 << connectRelay
                                                           << true;
    QTest::newRow("first listing, two ports: the user chooses")
        << Ports() << -1 << Ports{u0, u1} << 0 << selectRight << false;
    QTest::newRow("choice kept when another port goes")
        << Ports{u0, u1} << 2 << Ports{u1} << 1 << connectRelay << true;
    QTest::newRow("choice kept when another port comes")
        << Ports{u1} << 1 << Ports{u0, u1} << 2 << connectRelay << true;
    QTest::newRow("choice kept whatever the letter case")
        << Ports{u0, u1} << 1 << Ports{inCapitals(u0), u1} << 1 << connectRelay << true;
    QTest::newRow("chosen port gone, a lone one left: picked")
        << Ports{u0, u1} << 1 << Ports{u1} << 1 << connectRelay << true;
    QTest::newRow("chosen port gone, none left") << Ports{u0} << 1 << Ports() << 0 << connectCable << false;
    QTest::newRow("placeholder chosen, ports change: start over")
        << Ports{u0, u1} << 0 << Ports{u0} << 1 << connectRelay << true;
    QTest::newRow("placeholder chosen with a lone cable") << Ports{u0} << 0 << Ports{u0} << 0 << selectCable
                                                          << false;
}

void WindowModelTest::portListDecisions()
{
    QFETCH(Ports, before);
    QFETCH(int, clicked);
    QFETCH(Ports, after);
    QFETCH(int, line);
    QFETCH(QString, guidance);
    QFETCH(bool, activate);

    WindowModel model;
    if (!before.empty()) {
        model.portsListed(before);
        if (clicked >= 0)
            model.portChosen(clicked);
    }
    model.portsListed(after);

    const ShownWindow shown = model.shown();
    QCOMPARE(shown.selectedLine, line);
    QCOMPARE(QString::fromStdString(shown.guidance), guidance);
    QCOMPARE(shown.activateEnabled, activate);
    QCOMPARE(int(shown.portLines.size()), int(after.size()) + 1);
    QCOMPARE(shown.portLines.front(), core::selectPortPlaceholder);
    QVERIFY(shown.portRefreshRunning);
}

// The operation opens the port by the name the listing gave it, a blank in it and all; the
// list shows the entry's line.
void WindowModelTest::portGoesByTheNameItIsListedBy()
{
    WindowModel model;
    model.portsListed({{"COM 5", "Virtual Serial Port"}});
    QCOMPARE(model.shown().portLines,
             (std::vector<std::string>{core::selectPortPlaceholder, "COM 5 Virtual Serial Port on bus USB"}));
    const std::optional<OperationRequest> request = model.activateClicked();
    QVERIFY(request);
    QCOMPARE(QString::fromStdString(request->port), QStringLiteral("COM 5"));
}

void WindowModelTest::runEndSaysWhy_data()
{
    QTest::addColumn<QString>("reached");  // how far the run got: "open failed", "opened", "identified", "detected"
    QTest::addColumn<QString>("raised");   // what stopped it: "", "garbled reading", "send failed", "read error"
    QTest::addColumn<bool>("portGone");
    QTest::addColumn<QString>("causeLine");
    QTest::addColumn<QString>("errorBox");  // "-" for none

    const QString garbled = "The cable's voltage reading '1x.4' is not a number. Check its connection, then try again.";
    const QString unplugged = "The cable on ttyUSB0 was unplugged.";
    QTest::newRow("detected") << "detected" << "" << false << "" << "-";
    QTest::newRow("port in use") << "open failed" << "" << false << "ttyUSB0 is in use by another program." << "-";
    QTest::newRow("nobody answered") << "opened" << "" << false << "No TARVO K7 answered on ttyUSB0." << "-";
    QTest::newRow("status unread") << "identified" << "" << false
                                   << "The TARVO K7 cable on ttyUSB0 answered, but its supply status could not be read."
                                   << "-";
    QTest::newRow("garbled reading") << "identified" << "garbled reading" << false << garbled << garbled;
    QTest::newRow("send failed")
        << "identified" << "send failed" << false
        << "Talking to the cable on ttyUSB0 failed (Error while sending byte on serial port)."
        << " Error while sending byte on serial port";
    QTest::newRow("read error") << "identified" << "read error" << false
                                << "Talking to the cable on ttyUSB0 failed (Read error (Error: 109))."
                                << "Read error (Error: 109)";
    // Pulled out: the line says so. The port's own read error, and the send that could not
    // go out, only echo it and take no box.
    QTest::newRow("pulled out, the read stops") << "opened" << "" << true << unplugged << "-";
    QTest::newRow("pulled out, the read fails") << "identified" << "read error" << true << unplugged << "-";
    QTest::newRow("pulled out, the send fails") << "identified" << "send failed" << true << unplugged << "-";
}

// Why a run did not detect the cable, for the line under the guidance, and what still
// takes the default error box: the same for both windows.
void WindowModelTest::runEndSaysWhy()
{
    QFETCH(QString, reached);
    QFETCH(QString, raised);
    QFETCH(bool, portGone);
    QFETCH(QString, causeLine);
    QFETCH(QString, errorBox);

    core::CableRun run;
    run.port = "ttyUSB0";
    run.opened = reached != "open failed";
    run.identified = reached == "identified" || reached == "detected";
    run.detected = reached == "detected";
    std::optional<serial::SerialError> openFailure;
    if (!run.opened)
        openFailure = serial::SerialError(serial::SerialFault::InUse, "busy", 16);
    std::exception_ptr failure;
    if (raised == "garbled reading")
        failure = std::make_exception_ptr(CableProtocol::NumberFormatError(
            "The cable's voltage reading '1x.4' is not a number. Check its connection, then try again."));
    else if (raised == "send failed")
        failure = std::make_exception_ptr(serial::SerialError(serial::SerialFault::TimedOut, " Error while sending byte on serial port", 0));
    else if (raised == "read error")
        failure = std::make_exception_ptr(serial::SerialError(serial::SerialFault::IoError, "Read error (Error: 109)", 109));

    const std::string openFailureText = "Serial port ttyUSB0 not available (maybe in used)...";
    core::RunFacts facts{run, Operation::Activate};
    facts.openFailure = openFailure;
    facts.openFailureText = openFailureText;
    facts.raised = failure;
    facts.portLost = portGone;
    const core::RunMeaning meaning = core::meaningOf(facts);
    QCOMPARE(QString::fromStdString(causeLineOf(meaning)), causeLine);
    QCOMPARE(meaning.errorBoxText ? QString::fromStdString(*meaning.errorBoxText) : QStringLiteral("-"), errorBox);

    // The model puts the line under the not-detected text of an Activate.
    if (run.detected)
        return;
    WindowModel model;
    model.portsListed({usb0});
    const std::optional<OperationRequest> request = model.activateClicked();
    QVERIFY(request);
    model.operationFinished(*request, run, meaning);
    QCOMPARE(QString::fromStdString(model.shown().guidance),
             QString::fromStdString(core::notDetectedText) + "\r\n" + causeLine);
}

// With no port listed, why (as the machine tells it) follows the sentence on a line of its
// own, from the first listing on, when the chosen port goes, and when only the cause changes.
void WindowModelTest::noPortCauseFollowsTheGuidance()
{
    const std::string cause = "TARVO K7 (FTDI) on USB 1-1: no serial driver is bound to it.";
    const std::string told = std::string(core::connectCableText) + "\r\n" + cause;

    WindowModel first;
    // The result tells whether the window has to be drawn again. A new cause counts as a change
    // even though the list of ports is empty both times.
    QVERIFY(first.portsListed({}, cause));
    QCOMPARE(first.shown().guidance, told);
    QVERIFY(!first.portsListed({}, cause));  // steady: nothing to draw again
    QVERIFY(first.portsListed({}, {}));      // the cause went away: the sentence alone
    QCOMPARE(first.shown().guidance, std::string(core::connectCableText));

    // The other way to an empty list: a port was listed and chosen first, so the cause must appear
    // when the choice falls away.
    WindowModel gone;
    gone.portsListed({usb0});
    gone.portChosen(1);
    QVERIFY(gone.portsListed({}, cause));
    QCOMPARE(gone.shown().guidance, told);
    QVERIFY(gone.portsListed({usb0}, cause));  // a port again: the cause is no guidance
    QCOMPARE(gone.shown().guidance, std::string(core::connectRelayText));
}

// A refresh that finds the same ports keeps a detected cable and everything shown.
void WindowModelTest::steadyPortsChangeNothing()
{
    // Starts from a detected cable because that is what a careless refresh would lose: falling
    // back to "port chosen" would blank the panels and drop the detection.
    WindowModel model = detectedOn({usb0, usb1}, 1, " ON");
    const ShownWindow before = model.shown();
    QVERIFY(!model.portsListed({usb0, usb1}));
    QCOMPARE(model.shown(), before);
    QVERIFY(model.state().detected);
}

void WindowModelTest::stateRules_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("panels");
    QTest::addColumn<QString>("enabled");  // a: Activate, s: supply choice, r: Reset, d: Store Default, o: Power Off

    QTest::newRow("nothing chosen") << "placeholder" << QStringList{" ---", " ---", " ---", " ---", ""} << "";
    QTest::newRow("port chosen, not activated") << "chosen" << QStringList{" ---", " ---", " ---", " ---", ""} << "a";
    QTest::newRow("supply on") << "on" << QStringList{" ttyUSB0", "  Connected", " Power  ON", " 10.4V",
                                                      " USBRV60 V1.02 detected."}
                               << "sro";  // no option checked after Activate: nothing to store
    QTest::newRow("relay with its own supply")
        << "own" << QStringList{" ttyUSB0", "  Connected", " Power OFF", "  0.0V", " USBRV60 V1.02 detected."} << "asrd";
    QTest::newRow("prototype cable: no Store Default")
        << "proto" << QStringList{" ttyUSB0", "  Connected", " Power OFF", "  0.0V", " USBRV60 proto detected."}
        << "asr";
    QTest::newRow("not detected") << "missing" << QStringList{" ---", " ---", " ---", " ---", " NOT detected."} << "a";
    QTest::newRow("expert reveal enables before any cable")
        << "revealed" << QStringList{" ---", " ---", " ---", " ---", ""} << "asrd";
    QTest::newRow("rules after the reveal disable again")
        << "revealed then chosen" << QStringList{" ---", " ---", " ---", " ---", ""} << "a";
    // The supply this window switched on stays one click from its switch-off.
    QTest::newRow("placeholder after a detection") << "placeholder after detection"
                                                   << QStringList{" ---", " ---", " ---", " ---", ""} << "o";
    QTest::newRow("port without a description") << "COM5" << QStringList{" COM5", "  Connected", " Power OFF", "  0.0V",
                                                                    " USBRV60 V1.02 detected."}
                                           << "asrd";
    QTest::newRow("send failure loses the cable") << "send failed" << QStringList{" ---", " ---", " ---", " ---",
                                                                                  " NOT detected."}
                                                  << "ao";
}

void WindowModelTest::stateRules()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, panels);
    QFETCH(QString, enabled);

    WindowModel model;
    model.portsListed({usb0, usb1});
    if (setup == "placeholder") {
        model.portChosen(0);
    } else if (setup == "chosen") {
        model.portChosen(1);
    } else if (setup == "on") {
        model = detectedOn({usb0, usb1}, 1, " ON");
    } else if (setup == "own") {
        model = detectedOn({usb0, usb1}, 1, "OFF");
    } else if (setup == "proto") {
        model.portChosen(1);
        const std::optional<OperationRequest> request = model.activateClicked();
        core::CableRun run = foundRun("ttyUSB0", "OFF", core::Verdict::OwnSupplyPhase2);
        run.version.reset();  // a prototype cable gives no firmware version
        model.supplyMeasured(core::SupplyState::Off, 0.0);  // the choice follows the measurement: Stop
        model.linkFound(true);
        finished(model, *request, run, false);
    } else if (setup == "missing") {
        model.portChosen(1);
        const std::optional<OperationRequest> request = model.activateClicked();
        model.identified("USBRV60", "V1.02");
        core::CableRun run;
        run.port = "ttyUSB0";
        run.opened = true;
        finished(model, *request, run, false);
        QCOMPARE(model.shown().guidance, core::notDetectedText);
    } else if (setup == "revealed") {
        model.portChosen(1);
        model.expertRevealed();
    } else if (setup == "revealed then chosen") {
        model.portChosen(1);
        model.expertRevealed();
        model.portChosen(1);
    } else if (setup == "placeholder after detection") {
        model = detectedOn({usb0, usb1}, 1, " ON");
        model.portChosen(0);
    } else if (setup == "COM5") {
        model = detectedOn({{"COM5", ""}}, 1, "OFF");  // a port the listing gives no description
    } else if (setup == "send failed") {
        model = detectedOn({usb0, usb1}, 1, " ON");
        model.sendFailed();
    }

    const ShownWindow shown = model.shown();
    QCOMPARE((QStringList{QString::fromStdString(shown.portPanel), QString::fromStdString(shown.linkPanel),
                          QString::fromStdString(shown.powerPanel), QString::fromStdString(shown.voltagePanel),
                          QString::fromStdString(shown.identityPanel)}),
             panels);
    QString got;
    if (shown.activateEnabled)
        got += 'a';
    if (shown.supplyChoicesEnabled)
        got += 's';
    if (shown.resetEnabled)
        got += 'r';
    if (shown.storeDefaultEnabled)
        got += 'd';
    if (shown.powerOffEnabled)
        got += 'o';
    QCOMPARE(got, enabled);
    QCOMPARE(shown.expertVisible, setup.startsWith("revealed"));
}

// A status read moves the checked supply option: OFF checks Stop, a voltage below the
// checked option's threshold clears it.
void WindowModelTest::supplyChoiceFollowsTheMeasurement_data()
{
    // Options are numbered as in the window: -1 none, 0 Stop, 1 4.5V, 2 5.2V, 3 5.5V, 4 8V, 5
    // 10.4V. `before` is the one checked when the measurement arrives, `after` the one checked
    // when it has been taken in.
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("powerState");
    QTest::addColumn<double>("measured");
    QTest::addColumn<int>("after");

    QTest::newRow("OFF selects Stop") << 3 << "OFF" << 0.0 << 0;
    // The rows come in pairs a tenth of a volt apart around each limit, and the limit itself still
    // keeps the option. For 4.5V, 3.9 clears and 4.0 keeps; for 5.5V, 5.1 clears and 5.2 keeps.
    QTest::newRow("3.9 clears 4.5V") << 1 << " ON" << 3.9 << -1;
    QTest::newRow("4.0 keeps 4.5V") << 1 << " ON" << 4.0 << 1;
    QTest::newRow("5.2 keeps 5.5V") << 3 << " ON" << 5.2 << 3;
    QTest::newRow("5.1 clears 5.5V") << 3 << " ON" << 5.1 << -1;
    QTest::newRow("5.0 keeps 5.2V") << 2 << " ON" << 5.0 << 2;
    QTest::newRow("4.9 clears 5.2V") << 2 << " ON" << 4.9 << -1;
    QTest::newRow("7.0 keeps 8V") << 4 << " ON" << 7.0 << 4;
    QTest::newRow("6.9 clears 8V") << 4 << " ON" << 6.9 << -1;
    QTest::newRow("9.0 keeps 10.4V") << 5 << " ON" << 9.0 << 5;
    QTest::newRow("8.9 clears 10.4V") << 5 << " ON" << 8.9 << -1;
    // Stop has no voltage to fall short of: 1.0 is below the limits of all the voltage options,
    // yet option 0 stays checked.
    QTest::newRow("Stop stays with the supply on") << 0 << " ON" << 1.0 << 0;
    QTest::newRow("no selection stays") << -1 << " ON" << 1.0 << -1;
}

void WindowModelTest::supplyChoiceFollowsTheMeasurement()
{
    QFETCH(int, before);
    QFETCH(QString, powerState);
    QFETCH(double, measured);
    QFETCH(int, after);

    WindowModel model = detectedOn({usb0}, 1, " ON");
    if (before >= 0) {
        // The user's click checks the option; its run reads the supply back as asked.
        const std::optional<OperationRequest> request = model.supplyChoiceClicked(before);
        QVERIFY(request);
        finished(model, *request, foundRun("ttyUSB0", " ON", core::Verdict::NotDetected), false);
    }
    QCOMPARE(model.shown().supplyChecked, before);
    model.supplyMeasured(stateNamed(powerState.toStdString()), measured);
    QCOMPARE(model.shown().supplyChecked, after);
}

// Which operation a click starts: none while one runs, none without a chosen port.
void WindowModelTest::busyGate_data()
{
    // `busy` starts an Activate before the click under test, and `runs` says whether that click
    // yields a request. `guidance` is the sentence shown after the click, whether it was taken or
    // refused.
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<QString>("guidance");

    QTest::newRow("idle with a port") << 1 << false << true << QString::fromStdString(core::connectRelayText);
    QTest::newRow("busy") << 1 << true << false << QString::fromStdString(core::connectRelayText);
    QTest::newRow("placeholder: points to the list")
        << 0 << false << false << QString::fromStdString(core::selectRightPortText);
}

void WindowModelTest::busyGate()
{
    QFETCH(int, line);
    QFETCH(bool, busy);
    QFETCH(bool, runs);
    QFETCH(QString, guidance);

    using Click = std::optional<OperationRequest> (WindowModel::*)();
    // These four take no argument and so share one pointer type. The supply choice takes an option
    // number and is tried on its own after the loop.
    const QList<Click> clicks = {&WindowModel::activateClicked, &WindowModel::resetClicked,
                                 &WindowModel::storeDefaultClicked, &WindowModel::powerOffClicked};
    for (const Click click : clicks) {
        // A new model for each click, since a request that is never finished keeps the gate closed
        // for the clicks after it.
        WindowModel model;
        model.portsListed({usb0, usb1});
        model.portChosen(line);
        model.expertRevealed();
        if (busy)
            QVERIFY(model.activateClicked());
        const std::optional<OperationRequest> request = (model.*click)();
        QCOMPARE(bool(request), runs);
        if (request) {
            QCOMPARE(request->port, std::string("ttyUSB0"));
            QVERIFY(model.shown().busyCursor);
            // The first request has not been reported finished, so even the same button gets
            // nothing the second time.
            QVERIFY(!(model.*click)());  // the gate is taken
        }
        QCOMPARE(QString::fromStdString(model.shown().guidance), guidance);
    }
    WindowModel model;
    model.portsListed({usb0, usb1});
    model.portChosen(line);
    if (busy)
        QVERIFY(model.activateClicked());
    // The expert part is not revealed here and no cable was detected, so the choice is not
    // enabled, yet with a port and an idle model the click gives a request. The gate looks at the
    // port and the running operation; enabling is left to what is shown.
    QCOMPARE(bool(model.supplyChoiceClicked(5)), runs);
}

// The user picks another port while Activate switches the supply on at the first: the
// result is dropped, the guidance says the supply there is on, and the close check
// switches it off after checking that a TARVO K7 still answers there.
void WindowModelTest::runOnAnotherPort()
{
    WindowModel model;
    model.portsListed({usb0, usb1});
    model.portChosen(1);
    const std::optional<OperationRequest> request = model.activateClicked();
    QVERIFY(!model.shown().portRefreshRunning);
    model.portChosen(2);
    finished(model, *request, foundRun("ttyUSB0", " ON", core::Verdict::PowersPhase2), false);

    const ShownWindow shown = model.shown();
    QCOMPARE(shown.identityPanel, std::string());
    QCOMPARE(shown.guidance, supplyLeftOnText("ttyUSB0"));
    QVERIFY(shown.powerOffEnabled);  // for ttyUSB0, which is not chosen
    QCOMPARE(powerOffPort(model.state()), std::string("ttyUSB0"));
    QVERIFY(shown.portRefreshRunning);

    Requests next = model.closeRequested(CloseCause::User);
    QCOMPARE(describe(next.run), QStringLiteral("ttyUSB0 identify+off"));
    QVERIFY(!next.close);
    next = finished(model, *next.run, switchedOff("ttyUSB0"), false);
    QVERIFY(next.close);
    QVERIFY(model.state().portsSwitchedOn.empty());
}

// An idle window asked to close: what the close check switches off, and whether the
// window then goes. `failure`: the switch-off raises (cable pulled out).
namespace {
// How a run that sent a supply command left it, as the core reports it.
enum class SupplyEnd {
    Unconfirmed,          // no status read after the last command: may be on
    SwitchedOffAgain,     // Activate switched off once more and read it back off
    SwitchOffUnconfirmed, // Activate switched off once more, but that was not read back
};
}  // namespace
Q_DECLARE_METATYPE(SupplyEnd)
Q_DECLARE_METATYPE(Operation)

void WindowModelTest::supplyThatMayBeOnIsSaid_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("verdict");  // core::Verdict the run reached
    QTest::addColumn<bool>("detected");
    QTest::addColumn<SupplyEnd>("end");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("guidance");
    QTest::addColumn<bool>("remembered");  // among the ports the close check switches off

    const QString mayBeOn = QString::fromStdString(supplyMayBeOnText("ttyUSB0"));
    const QString notDetected = QString::fromStdString(core::notDetectedText);
    const int notConfirmed = int(core::Verdict::PowerNotConfirmed);
    QTest::newRow("Activate failed after m9, its switch-off not read back")
        << Operation::Activate << notConfirmed << true << SupplyEnd::SwitchOffUnconfirmed << true << mayBeOn << true;
    QTest::newRow("Activate failed after m9, switched off and read back off")
        << Operation::Activate << notConfirmed << true << SupplyEnd::SwitchedOffAgain << true << notDetected << false;
    QTest::newRow("Activate: no status after the reset, nor after the switch-off")
        << Operation::Activate << notConfirmed << false << SupplyEnd::SwitchOffUnconfirmed << false << mayBeOn << true;
    QTest::newRow("Activate: the phase 1 relay's second look failed, switched off again")
        << Operation::Activate << int(core::Verdict::PowersPhase1) << false << SupplyEnd::SwitchedOffAgain << false
        << notDetected << false;
    QTest::newRow("Activate: short circuit, the stored default switched off again")
        << Operation::Activate << int(core::Verdict::ShortCircuit) << true << SupplyEnd::SwitchedOffAgain << false
        << QString::fromStdString(core::connectRelayText) << false;
    QTest::newRow("Reset not read back") << Operation::Reset << notConfirmed << false << SupplyEnd::Unconfirmed << false
                                         << mayBeOn << true;
    // Only a read-back shows a switch-off done.
    QTest::newRow("Power OFF not read back") << Operation::PowerOff << notConfirmed << false << SupplyEnd::Unconfirmed
                                             << false << mayBeOn << true;
}

// A run that may have left the supply on says so, rather than "try an other COM port", and
// the close check switches that port off; one that switched off and read it back does not.
void WindowModelTest::supplyThatMayBeOnIsSaid()
{
    QFETCH(Operation, operation);
    QFETCH(int, verdict);
    QFETCH(bool, detected);
    QFETCH(SupplyEnd, end);
    QFETCH(bool, failed);
    QFETCH(QString, guidance);
    QFETCH(bool, remembered);

    WindowModel model = operation == Operation::Activate ? WindowModel() : detectedOn({usb0}, 1, "OFF");
    if (operation == Operation::Activate)
        model.portsListed({usb0});
    const std::optional<OperationRequest> request = operation == Operation::Activate ? model.activateClicked()
                                                    : operation == Operation::Reset  ? model.resetClicked()
                                                                                     : model.powerOffClicked();
    QVERIFY(request);
    core::CableRun run = foundRun("ttyUSB0", "OFF", core::Verdict(verdict));
    run.detected = detected;
    run.supplyCommandSent = true;
    run.supplyUnconfirmed = end != SupplyEnd::SwitchedOffAgain;
    if (operation == Operation::Activate)
        run.switchedOffAgain = end == SupplyEnd::SwitchedOffAgain;
    if (run.supplyUnconfirmed)
        run.supply->state = core::SupplyState::On;  // the last status read, before the command that was not read back
    finished(model, *request, run, failed);

    QCOMPARE(QString::fromStdString(model.shown().guidance), guidance);
    QCOMPARE(model.state().portsSwitchedOn.count("ttyUSB0") == 1, remembered);
    const Requests next = model.closeRequested(CloseCause::User);
    QCOMPARE(bool(next.run), remembered);
    QCOMPARE(next.close, !remembered);
}

// How a run's read-back ended, for every operation.
enum class ReadBack {
    Unanswered,  // no reply to the status read after the command
    Garbled,     // the voltage reply is no number: the run raised
    ShowsOn,
    ShowsOff,
    PortHeld,    // the port did not open: nothing reached the cable
    Unplugged,   // pulled out after the command: the port is gone
};
Q_DECLARE_METATYPE(ReadBack)

namespace {
// The run `operation` gave with the read-back `readBack`, as the core reports it.
core::CableRun runEndingWith(Operation operation, ReadBack readBack)
{
    core::CableRun run;
    const bool on = readBack == ReadBack::ShowsOn;
    if (readBack == ReadBack::ShowsOn || readBack == ReadBack::ShowsOff) {
        const core::Verdict verdict = operation != Operation::Activate ? core::Verdict::NotDetected
                                      : on                              ? core::Verdict::PowersPhase2
                                                                        : core::Verdict::RelayNotConnected;
        run = foundRun("ttyUSB0", on ? " ON" : "OFF", verdict);
        run.supplyCommandSent = true;
        if (operation == Operation::Activate && !on)
            run.switchedOffAgain = true;
        return run;
    }
    run.port = "ttyUSB0";
    if (readBack == ReadBack::PortHeld)
        return run;
    run.opened = true;
    run.identified = operation == Operation::Activate;
    run.identity = "USBRV60";
    run.version = "V1.02";
    run.supplyCommandSent = true;
    run.supplyUnconfirmed = true;
    if (operation == Operation::Activate) {
        run.verdict = core::Verdict::PowerNotConfirmed;
        run.switchedOffAgain = false;
    }
    if (readBack == ReadBack::Garbled)
        run.supply = core::SupplyReading{core::SupplyState::On, 10.4};  // the read before the command
    return run;
}
}  // namespace

// Each operation, each way its read-back can end: whether the window remembers the supply
// as possibly on (the close check switches it off), what the guidance says, what the power
// panel shows, and whether Power OFF and Activate are offered. The supply operations start
// from Activate's 10.4 V on a phase 2 relay; Stop is the supply choice (nothing is left on
// when it reads back off).
void WindowModelTest::mayBeOnAfterEveryOperation_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<ReadBack>("readBack");
    QTest::addColumn<bool>("remembered");
    QTest::addColumn<QString>("guidance");
    QTest::addColumn<QString>("powerPanel");
    QTest::addColumn<QString>("offered");  // a: Activate, o: Power OFF

    const QString mayBeOn = QString::fromStdString(supplyMayBeOnText("ttyUSB0"));
    const QString stillOn = QString::fromStdString(supplyLeftOnText("ttyUSB0"));
    const QString powers = QString::fromStdString(core::verdictText(core::Verdict::PowersPhase2));
    const QString readOff = QString::fromStdString(supplyReadOffText("ttyUSB0", {core::SupplyState::Off, 0.0}));
    const QString notDetected = QString::fromStdString(core::notDetectedText);
    const QString stored = QString::fromStdString(storedDefaultText("ttyUSB0", {core::SupplyState::On, 10.4}));
    const QString storedOff = QString::fromStdString(storedDefaultText("ttyUSB0", {core::SupplyState::Off, 0.0}));
    const QString switchOffStillOn = "ttyUSB0 reads back Power ON, 10.4V on pin 9: the supply is still on.\r\nTry "
                                     "Power OFF again; if it stays on, unplug the cable.";

    const auto rows = [&](const char* name, Operation operation, const QString& whenOn, const QString& whenOff) {
        const auto row = [&](const char* how, ReadBack readBack, bool remembered, const QString& guidance,
                             const char* panel, const char* offered) {
            QTest::newRow(qPrintable(QString("%1, %2").arg(name, how)))
                << operation << readBack << remembered << guidance << QString(panel) << QString(offered);
        };
        const bool activate = operation == Operation::Activate;
        row("read-back unanswered", ReadBack::Unanswered, true, mayBeOn, " ---", "ao");
        row("read-back garbled", ReadBack::Garbled, true, mayBeOn, " ---", "ao");
        // (A switch-off that reads back on is not done: the supply is still on, and the
        // guidance says what the cable read.)
        if (operation == Operation::PowerOff)
            row("read-back shows on", ReadBack::ShowsOn, true, switchOffStillOn, " Power  ON", "ao");
        else if (operation == Operation::SupplyChoice)
            row("read-back shows on", ReadBack::ShowsOn, true, switchOffStillOn, " Power  ON", "o");
        else
            row("read-back shows on", ReadBack::ShowsOn, true, whenOn, " Power  ON", "o");
        row("read-back shows off", ReadBack::ShowsOff, false, whenOff, " Power OFF", "a");
        // A port another program holds: nothing changed, and the window still shows it.
        if (activate)
            row("port held", ReadBack::PortHeld, false, notDetected, " ---", "a");
        else
            row("port held", ReadBack::PortHeld, true, stillOn, " Power  ON", "o");
        // A cable that is gone feeds nothing.
        row("unplugged", ReadBack::Unplugged, false, notDetected, " ---", "a");
    };
    rows("Activate", Operation::Activate, powers, QString::fromStdString(core::verdictText(core::Verdict::RelayNotConnected)));
    rows("Stop", Operation::SupplyChoice, powers, readOff);
    rows("Reset", Operation::Reset, powers, readOff);
    rows("Store Default", Operation::StoreDefault, stored, storedOff);
    rows("Power OFF", Operation::PowerOff, powers, readOff);
}

void WindowModelTest::mayBeOnAfterEveryOperation()
{
    QFETCH(Operation, operation);
    QFETCH(ReadBack, readBack);
    QFETCH(bool, remembered);
    QFETCH(QString, guidance);
    QFETCH(QString, powerPanel);
    QFETCH(QString, offered);

    const bool activate = operation == Operation::Activate;
    WindowModel model;
    if (activate) {
        model.portsListed({usb0});
    } else {
        model = detectedOn({usb0}, 1, " ON");
        model.guidanceGiven(core::verdictText(core::Verdict::PowersPhase2));
        model.expertRevealed();
    }
    std::optional<OperationRequest> request;
    switch (operation) {
    case Operation::Activate: request = model.activateClicked(); break;
    case Operation::SupplyChoice: request = model.supplyChoiceClicked(core::stopItem); break;
    case Operation::Reset: request = model.resetClicked(); break;
    case Operation::StoreDefault: request = model.storeDefaultClicked(); break;
    case Operation::PowerOff: request = model.powerOffClicked(); break;
    case Operation::Status: break;
    }
    QVERIFY(request);
    QCOMPARE(request->port, std::string("ttyUSB0"));
    QVERIFY(!request->identifyFirst);  // Activate identified the cable (or runs now)
    const core::CableRun run = runEndingWith(operation, readBack);
    if (activate && run.opened)
        model.guidanceGiven(core::verdictText(run.verdict));  // as the run concludes
    const bool unplugged = readBack == ReadBack::Unplugged;
    if (unplugged)
        model.sendFailed();  // the switch-off after the command could not go out
    const Requests next = finished(model, *request, run, readBack == ReadBack::Garbled, {}, unplugged);
    QVERIFY(!next.run);
    if (unplugged)
        model.portsListed({usb0});  // not yet gone from the list

    const ShownWindow shown = model.shown();
    QCOMPARE(model.state().portsSwitchedOn.count("ttyUSB0") == 1, remembered);
    QCOMPARE(QString::fromStdString(shown.guidance), guidance);
    QCOMPARE(QString::fromStdString(shown.powerPanel), powerPanel);
    QString got;
    if (shown.activateEnabled)
        got += 'a';
    if (shown.powerOffEnabled)
        got += 'o';
    QCOMPARE(got, offered);
    // Whatever is on, or may be, the close switches off; the window closes at once only
    // when nothing is.
    const bool anythingOn = remembered || powerPanel == " Power  ON";
    const Requests close = model.closeRequested(CloseCause::User);
    QCOMPARE(bool(close.run), anythingOn);
    QCOMPARE(close.close, !anythingOn);
}

// Every supply operation, every way its read-back can differ from what it asked (and as
// asked): the guidance says what the cable read and what to do, in the words tarvo_k7_ctl
// uses; a read-back as asked keeps the verdict it agrees with and replaces one it
// contradicts. Whatever reads back on keeps Power OFF offered and is switched off at the
// close. The runs start from Activate: "powers" (10.4 V on a phase 2 relay, the port
// clicked), "own" (a relay with its own supply, the cable's supply off), "already on" (the
// cable fed pin 9 before, the lone port picked by the list, never clicked); "stopped" and
// "still on" are "powers" after a Stop that read back off, or on.
void WindowModelTest::readBackOtherThanAskedIsSaid_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("item");  // the supply choice's item (SupplyChoice only)
    QTest::addColumn<bool>("on");   // the read-back
    QTest::addColumn<double>("volts");
    QTest::addColumn<bool>("dsrOn");
    QTest::addColumn<QString>("guidance");

    using Op = Operation;
    const QString powers = QString::fromStdString(core::verdictText(core::Verdict::PowersPhase2));
    const QString readOff = "Power OFF, 0.0V on pin 9 of ttyUSB0.\r\n" + QString::fromStdString(core::connectRelayText);
    const QString switchOff = "Power OFF switches it off; so does closing the window.";
    const QString stillOn = "ttyUSB0 reads back Power ON, 10.4V on pin 9: the supply is still on.\r\nTry Power OFF "
                            "again; if it stays on, unplug the cable.";
    const QString heldDown = ", the relay on the cable (its link is up) holds the voltage down, as a phase 1 relay does.";
    const QString shortCircuit = " (short circuit?).\r\nCheck what is connected to pin 9.";
    const QString notDelivered = " on pin 9: the setting is not delivered";
    const QString noVoltage = " on pin 9: no setting's voltage comes up";
    const QString reset = "ttyUSB0 came back from the reset with Power ON, ";
    const QString stored = "ttyUSB0 stored its power-up default with Power ON, ";
    const int v8 = 4;
    const int stop = core::stopItem;

    const auto row = [](const char* name, const char* start, Op operation, int item, bool on, double volts, bool dsrOn,
                        const QString& guidance) {
        QTest::newRow(name) << QString(start) << operation << item << on << volts << dsrOn << guidance;
    };
    // As asked.
    row("8V, as asked", "powers", Op::SupplyChoice, v8, true, 8.0, true, powers);
    row("Stop, as asked", "powers", Op::SupplyChoice, stop, false, 0.0, true, readOff);
    row("Reset, as asked", "powers", Op::Reset, -1, true, 10.4, true, powers);
    row("Store Default, as asked", "powers", Op::StoreDefault, -1, true, 10.4, true,
        "TARVO K7 USB Cable on ttyUSB0 stored its power-up default: it comes up with 10.4 V on pin 9.");
    row("Power OFF, as asked", "powers", Op::PowerOff, -1, false, 0.0, true, readOff);
    // Still on after a switch-off.
    row("Stop, still on", "powers", Op::SupplyChoice, stop, true, 10.4, true, stillOn);
    row("Power OFF, still on", "powers", Op::PowerOff, -1, true, 10.4, true, stillOn);
    row("Power OFF, still on, the cable on before Activate", "already on", Op::PowerOff, -1, true, 10.4, true, stillOn);
    // A setting not delivered.
    row("8V, stayed off", "powers", Op::SupplyChoice, v8, false, 0.0, true,
        "ttyUSB0 reads back Power OFF, 0.0V on pin 9: the setting is not delivered, the cable did not switch the "
        "supply on.\r\nCheck the cable, then try again.");
    row("8V, held down by the relay", "powers", Op::SupplyChoice, v8, true, 5.5, true,
        "ttyUSB0 reads back Power ON, 5.5V" + notDelivered + heldDown);
    row("8V, too low", "powers", Op::SupplyChoice, v8, true, 0.1, false,
        "ttyUSB0 reads back Power ON, 0.1V" + notDelivered + shortCircuit);
    row("8V, too high", "powers", Op::SupplyChoice, v8, true, 10.4, true,
        "ttyUSB0 reads back Power ON, 10.4V on pin 9: the voltage on pin 9 is above the setting, the cable did not "
        "take it.");
    row("Reset, held down by the relay", "powers", Op::Reset, -1, true, 2.1, true, reset + "2.1V" + noVoltage + heldDown);
    row("Reset, too low", "powers", Op::Reset, -1, true, 0.1, false, reset + "0.1V" + noVoltage + shortCircuit);
    row("Store Default, held down by the relay", "powers", Op::StoreDefault, -1, true, 2.1, true,
        stored + "2.1V" + noVoltage + heldDown);
    row("Store Default, too low", "powers", Op::StoreDefault, -1, true, 0.1, false,
        stored + "0.1V" + noVoltage + shortCircuit);
    // "TARVO K7 power not activated" gives way to a supply that reads back on.
    row("own supply, 8V as asked", "own", Op::SupplyChoice, v8, true, 8.0, true,
        "Power ON, 8.0V on pin 9 of ttyUSB0.\r\n" + switchOff);
    row("own supply, Reset to a stored 10.4 V", "own", Op::Reset, -1, true, 10.4, true,
        "Power ON, 10.4V on pin 9 of ttyUSB0.\r\n" + switchOff);
    row("own supply, 8V too low", "own", Op::SupplyChoice, v8, true, 0.1, false,
        "ttyUSB0 reads back Power ON, 0.1V" + notDelivered + shortCircuit);
    // An earlier read-back's words give way to the next read-back.
    row("after a Stop read back off, 8V as asked", "stopped", Op::SupplyChoice, v8, true, 8.0, true,
        "Power ON, 8.0V on pin 9 of ttyUSB0.\r\n" + switchOff);
    row("after a Stop read back on, Power OFF as asked", "still on", Op::PowerOff, -1, false, 0.0, true, readOff);
    row("own supply, Stop as asked", "own", Op::SupplyChoice, stop, false, 0.0, true,
        QString::fromStdString(core::verdictText(core::Verdict::OwnSupplyPhase2)));
}

void WindowModelTest::readBackOtherThanAskedIsSaid()
{
    QFETCH(QString, start);
    QFETCH(Operation, operation);
    QFETCH(int, item);
    QFETCH(bool, on);
    QFETCH(double, volts);
    QFETCH(bool, dsrOn);
    QFETCH(QString, guidance);

    WindowModel model;
    if (start == "already on") {
        model.portsListed({usb0});  // the lone port, picked by the list
        const std::optional<OperationRequest> activate = model.activateClicked();
        QVERIFY(activate);
        finished(model, *activate, foundRun("ttyUSB0", " ON", core::Verdict::SupplyAlreadyOn), false);
        model.guidanceGiven(core::verdictText(core::Verdict::SupplyAlreadyOn));
    } else {
        model = detectedOn({usb0}, 1, start == "powers" ? " ON" : "OFF");
        model.guidanceGiven(core::verdictText(start == "own" ? core::Verdict::OwnSupplyPhase2
                                                             : core::Verdict::PowersPhase2));
    }
    model.expertRevealed();
    if (start == "stopped" || start == "still on") {
        const std::optional<OperationRequest> stop = model.supplyChoiceClicked(core::stopItem);
        QVERIFY(stop);
        const bool stillOn = start == "still on";
        core::CableRun stopped = foundRun("ttyUSB0", stillOn ? " ON" : "OFF", core::Verdict::NotDetected);
        stopped.supplyCommandSent = true;
        model.supplyMeasured(stopped.supply->state, stopped.supply->volts);
        finished(model, *stop, stopped, false);
        QCOMPARE(model.shown().guidance.find("ttyUSB0 reads back Power ON") == 0, stillOn);
    }
    std::optional<OperationRequest> request;
    switch (operation) {
    case Operation::SupplyChoice: request = model.supplyChoiceClicked(item); break;
    case Operation::Reset: request = model.resetClicked(); break;
    case Operation::StoreDefault: request = model.storeDefaultClicked(); break;
    case Operation::PowerOff: request = model.powerOffClicked(); break;
    case Operation::Activate:
    case Operation::Status: QFAIL("not a supply operation");
    }
    QVERIFY(request);
    QCOMPARE(request->port, std::string("ttyUSB0"));

    core::CableRun run = foundRun("ttyUSB0", on ? " ON" : "OFF", core::Verdict::NotDetected);
    run.supply->volts = volts;
    run.dsr = dsrOn;
    run.supplyCommandSent = true;
    // As the run reports them before it ends.
    model.supplyMeasured(run.supply->state, volts);
    if (operation == Operation::Reset || operation == Operation::StoreDefault)
        model.linkFound(dsrOn);
    const Requests next = finished(model, *request, run, false);
    QVERIFY(!next.run);

    const ShownWindow shown = model.shown();
    QCOMPARE(QString::fromStdString(shown.guidance), guidance);
    QCOMPARE(shown.powerOffEnabled, on);
    QCOMPARE(model.state().portsSwitchedOn.count("ttyUSB0") == 1, on);
    const Requests close = model.closeRequested(CloseCause::User);
    QCOMPARE(bool(close.run), on);
    QCOMPARE(close.close, !on);
    if (close.run)
        QCOMPARE(close.run->port, std::string("ttyUSB0"));
}

// The supply could not be read back after Activate's "m9" (nor after its switch-off): the
// window offers Power OFF for it; a switch-off that reads back off (Power OFF, or the expert
// Stop) ends the doubt: the guidance says what the cable read, the cable that answered is
// shown identified, and the close has nothing left to switch off.
void WindowModelTest::doubtEndsWhenTheSupplyReadsBackOff_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::newRow("Power OFF") << Operation::PowerOff;
    QTest::newRow("Stop") << Operation::SupplyChoice;
}

void WindowModelTest::doubtEndsWhenTheSupplyReadsBackOff()
{
    QFETCH(Operation, operation);
    WindowModel model;
    model.portsListed({usb0});
    model.portChosen(1);  // clicked: Power OFF keeps what it shows (the port is not new)
    const std::optional<OperationRequest> activate = model.activateClicked();
    QVERIFY(activate);
    model.identified("USBRV60", "V1.02");
    finished(model, *activate, runEndingWith(Operation::Activate, ReadBack::Unanswered), false);
    ShownWindow shown = model.shown();
    QCOMPARE(shown.guidance, supplyMayBeOnText("ttyUSB0"));
    QCOMPARE(shown.identityPanel, std::string(" NOT detected."));
    QVERIFY(shown.powerOffEnabled);

    model.expertRevealed();
    const std::optional<OperationRequest> off =
        operation == Operation::PowerOff ? model.powerOffClicked() : model.supplyChoiceClicked(core::stopItem);
    QVERIFY(off);
    QCOMPARE(describe(off), QStringLiteral("ttyUSB0 off"));  // the cable answered as a TARVO K7 before
    model.supplyMeasured(core::SupplyState::Off, 0.0);
    finished(model, *off, runEndingWith(operation, ReadBack::ShowsOff), false);

    shown = model.shown();
    QCOMPARE(shown.guidance, supplyReadOffText("ttyUSB0", {core::SupplyState::Off, 0.0}));
    QCOMPARE(shown.identityPanel, std::string(" USBRV60 V1.02 detected."));
    QCOMPARE(shown.powerPanel, std::string(" Power OFF"));
    QVERIFY(!shown.powerOffEnabled);
    QVERIFY(shown.activateEnabled);
    QVERIFY(model.state().portsSwitchedOn.empty());
    QVERIFY(model.closeRequested(CloseCause::User).close);
}

// A supply this window switched on stays in view whatever the list shows chosen: the
// placeholder, the port again, another port. Power OFF switches it off from there (asking
// the cable who it is first where the port was chosen anew).
void WindowModelTest::supplyLeftOnShowsWhateverIsChosen()
{
    WindowModel model = detectedOn({usb0, usb1}, 1, " ON");
    for (const int line : {0, 1, 2, 1}) {
        model.portChosen(line);
        const ShownWindow shown = model.shown();
        QVERIFY2(shown.guidance == supplyLeftOnText("ttyUSB0"), qPrintable(QString::number(line)));
        QVERIFY(shown.powerOffEnabled);
    }
    model.portChosen(0);
    const std::optional<OperationRequest> off = model.powerOffClicked();
    QCOMPARE(describe(off), QStringLiteral("ttyUSB0 identify+off"));
    finished(model, *off, switchedOff("ttyUSB0"), false);
    const ShownWindow shown = model.shown();
    QVERIFY(!shown.powerOffEnabled);
    QCOMPARE(shown.guidance, supplyReadOffText("ttyUSB0", {core::SupplyState::Off, 0.0}));
    QCOMPARE(shown.portPanel, std::string(" ---"));
}

// A supply command, Reset, Store Default or Power OFF to a port whose cable did not answer
// as a TARVO K7 since the port was chosen asks it first ("mI", "mV"); Store Default never
// goes to a prototype cable, which keeps no power-up default.
void WindowModelTest::supplyCommandsAskWhoAnswersFirst_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("identifyFirst");
    QTest::newRow("a fresh window, the expert controls revealed") << "fresh" << true;
    QTest::newRow("after Activate") << "activated" << false;
    QTest::newRow("the port chosen anew after Activate") << "chosen anew" << true;
    QTest::newRow("after a run that asked and found no TARVO K7") << "nobody answered" << true;
    QTest::newRow("after a run that asked and found one") << "answered" << false;
}

void WindowModelTest::supplyCommandsAskWhoAnswersFirst()
{
    QFETCH(QString, before);
    QFETCH(bool, identifyFirst);

    using Click = std::function<std::optional<OperationRequest>(WindowModel&)>;
    const QList<QPair<QString, Click>> clicks = {
        {"10.4V", [](WindowModel& m) { return m.supplyChoiceClicked(core::highestItem); }},
        {"Reset", [](WindowModel& m) { return m.resetClicked(); }},
        {"Store Default", [](WindowModel& m) { return m.storeDefaultClicked(); }},
        {"Power OFF", [](WindowModel& m) { return m.powerOffClicked(); }},
    };
    for (const auto& [name, click] : clicks) {
        WindowModel model;
        model.portsListed({usb0});
        if (before == "activated" || before == "chosen anew") {
            model = detectedOn({usb0}, 1, "OFF");
            if (before == "chosen anew") {
                model.portChosen(0);
                model.portChosen(1);
            }
        } else if (before != "fresh") {
            model.expertRevealed();
            const std::optional<OperationRequest> reset = model.resetClicked();
            QVERIFY(reset && reset->identifyFirst);
            core::CableRun run;
            if (before == "answered")
                run = foundRun("ttyUSB0", "OFF", core::Verdict::NotDetected);
            run.port = "ttyUSB0";
            run.opened = true;
            run.supplyCommandSent = run.identified;
            finished(model, *reset, run, false);
        }
        model.expertRevealed();
        const std::optional<OperationRequest> request = click(model);
        QVERIFY2(request, qPrintable(name));
        QVERIFY2(request->identifyFirst == identifyFirst, qPrintable(name));
    }

    // A prototype, known as one: Store Default is turned away, and says why.
    WindowModel proto;
    proto.portsListed({usb0});
    const std::optional<OperationRequest> activate = proto.activateClicked();
    core::CableRun found = foundRun("ttyUSB0", "OFF", core::Verdict::OwnSupplyPhase2);
    found.version.reset();
    finished(proto, *activate, found, false);
    proto.expertRevealed();
    QVERIFY(!proto.storeDefaultClicked());
    QCOMPARE(proto.shown().guidance, storeDefaultNotOfferedText);
    // Found one by asking first: the core sent nothing after "mV", and the window says why.
    WindowModel asked;
    asked.portsListed({usb0});
    asked.expertRevealed();
    const std::optional<OperationRequest> store = asked.storeDefaultClicked();
    QVERIFY(store && store->identifyFirst);
    core::CableRun notOffered;
    notOffered.port = "ttyUSB0";
    notOffered.opened = true;
    notOffered.identified = true;
    notOffered.notOffered = true;
    notOffered.identity = "USBRV60";
    finished(asked, *store, notOffered, false);
    asked.expertRevealed();
    QVERIFY(!asked.storeDefaultClicked());
    QCOMPARE(asked.shown().guidance, storeDefaultNotOfferedText);
}

void WindowModelTest::closePolicy_data()
{
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("supply");  // "off", "on", "read-back failed" (a voltage chosen, not read back)
    QTest::addColumn<bool>("failure");
    QTest::addColumn<QString>("run");
    QTest::addColumn<bool>("closes");

    const int user = int(CloseCause::User);
    const int signal = int(CloseCause::Signal);
    const int session = int(CloseCause::SessionEnd);
    QTest::newRow("user, supply off: closes at once") << user << "off" << false << "none" << true;
    QTest::newRow("user, supply on: off, then closes") << user << "on" << false << "ttyUSB0 off" << true;
    QTest::newRow("user, switch-off fails: stays") << user << "on" << true << "ttyUSB0 off" << false;
    QTest::newRow("signal, switch-off fails: ends all the same") << signal << "on" << true << "ttyUSB0 off" << true;
    QTest::newRow("session end: off, the window stays until the session ends")
        << session << "on" << false << "ttyUSB0 off" << false;
    QTest::newRow("read-back failed: possibly on, checked and switched off")
        << user << "read-back failed" << false << "ttyUSB0 off" << true;
}

void WindowModelTest::closePolicy()
{
    QFETCH(int, cause);
    QFETCH(QString, supply);
    QFETCH(bool, failure);
    QFETCH(QString, run);
    QFETCH(bool, closes);

    WindowModel model = detectedOn({usb0}, 1, supply == "on" ? " ON" : "OFF");
    if (supply == "read-back failed") {
        model.expertRevealed();
        const std::optional<OperationRequest> request = model.supplyChoiceClicked(4);
        QVERIFY(request);
        core::CableRun garbled;
        garbled.port = "ttyUSB0";
        garbled.opened = true;
        finished(model, *request, garbled, false);
        QVERIFY(model.shown().powerOffEnabled);  // the supply may be on
    }

    Requests next = model.closeRequested(CloseCause(cause));
    QCOMPARE(describe(next.run), run);
    QCOMPARE(model.unattended(), cause != int(CloseCause::User));
    if (next.run) {
        QVERIFY(!next.close);
        QVERIFY(!model.activateClicked());  // no operation during the close check
        const core::CableRun off = failure ? core::CableRun{} : switchedOff("ttyUSB0");
        next = finished(model, *next.run, off, failure);
        // Nobody at the screen: the switch-off that did not reach the cable is tried again
        // a few times, then the close goes on and says so.
        for (int retry = 0; next.run && retry < closeRetryCount; ++retry) {
            QCOMPARE(next.run->delayMs, closeRetryPauseMs);
            next = finished(model, *next.run, off, failure);
        }
        QVERIFY(!next.run);
        QCOMPARE(next.stillOnReport.empty(), !(failure && cause != int(CloseCause::User)));
        QCOMPARE(next.askAboutPort, failure && cause == int(CloseCause::User) ? std::string("ttyUSB0") : std::string());
    }
    QCOMPARE(next.close, closes);
    if (closes) {
        QVERIFY(model.closeRequested(CloseCause::User).close);  // the window's own close goes through
        model.windowClosed();
        QVERIFY(model.activateClicked());  // shown again, the window works as before
    }
}

// A close asked for during an operation waits for its end; then the close check runs as
// for an idle window.
void WindowModelTest::closeRequestedDuringARun_data()
{
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("run");

    QTest::newRow("user, Activate switched the supply on") << int(CloseCause::User) << "on" << "ttyUSB0 off";
    QTest::newRow("signal, Activate switched the supply on") << int(CloseCause::Signal) << "on" << "ttyUSB0 off";
    QTest::newRow("user, relay with its own supply") << int(CloseCause::User) << "own" << "none";
    // The cable answered as a TARVO K7 before: "m0" goes out without asking it again.
    QTest::newRow("user, the read after m9 failed") << int(CloseCause::User) << "unconfirmed" << "ttyUSB0 off";
}

void WindowModelTest::closeRequestedDuringARun()
{
    QFETCH(int, cause);
    QFETCH(QString, verdict);
    QFETCH(QString, run);

    WindowModel model;
    model.portsListed({usb0});
    const std::optional<OperationRequest> activate = model.activateClicked();
    QVERIFY(activate);
    Requests next = model.closeRequested(CloseCause(cause));
    QVERIFY(!next.run);
    QVERIFY(!next.close);
    QCOMPARE(model.shown().guidance, closeWhenDoneText);

    core::CableRun found;
    if (verdict == "on") {
        found = foundRun("ttyUSB0", " ON", core::Verdict::PowersPhase2);
    } else if (verdict == "own") {
        found = foundRun("ttyUSB0", "OFF", core::Verdict::OwnSupplyPhase2);
    } else {
        found = foundRun("ttyUSB0", " ON", core::Verdict::PowerNotConfirmed);
        found.detected = false;  // the status read after "m9" failed
    }
    next = finished(model, *activate, found, verdict == "unconfirmed");
    QCOMPARE(describe(next.run), run);
    if (next.run)
        next = finished(model, *next.run, switchedOff("ttyUSB0"), false);
    QVERIFY(next.close);
}

// The session manager asks to save and the user then cancels the log-off: the supply is
// off, the window stays and shows it, and works on.
void WindowModelTest::sessionEndThatGoesOn()
{
    WindowModel model = detectedOn({usb0}, 1, " ON");
    Requests next = model.closeRequested(CloseCause::SessionEnd);
    QVERIFY(next.run);
    next = finished(model, *next.run, switchedOff("ttyUSB0"), false);
    QVERIFY(!next.close);
    model.sessionGoesOn();
    QVERIFY(!model.unattended());
    const ShownWindow shown = model.shown();
    QVERIFY(!shown.powerOffEnabled);
    QVERIFY(shown.activateEnabled);
    QVERIFY(model.activateClicked());
}

// After an operation, whether the close check still switches its port off: a port is
// forgotten only when its switch-off reached the cable, and a reset or store default whose
// status could not be read may have brought an "on" default back.
void WindowModelTest::whatTheCloseCheckSwitchesOff_data()
{
    QTest::addColumn<bool>("supplyOnBefore");
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("commandSent");
    QTest::addColumn<QString>("readBack");  // "OFF", " ON" or "" (not read)
    QTest::addColumn<bool>("failed");
    QTest::addColumn<bool>("mayBeOn");

    const int off = int(Operation::PowerOff);
    const int reset = int(Operation::Reset);
    const int store = int(Operation::StoreDefault);
    QTest::newRow("Power OFF read back off") << true << off << true << true << "OFF" << false << false;
    QTest::newRow("Power OFF reached the cable, read-back failed") << true << off << true << true << "" << false << true;
    QTest::newRow("Power OFF: the port did not open") << true << off << false << false << "" << false << true;
    QTest::newRow("Power OFF: no TARVO K7 answered first") << true << off << true << false << "" << false << true;
    QTest::newRow("Power OFF: the send failed") << true << off << true << false << "" << true << true;
    QTest::newRow("Reset read back off") << false << reset << true << true << "OFF" << false << false;
    QTest::newRow("Reset read back on") << false << reset << true << true << " ON" << false << true;
    QTest::newRow("Reset, status unread") << false << reset << true << true << "" << false << true;
    QTest::newRow("Reset, status read raised") << false << reset << true << true << "" << true << true;
    QTest::newRow("Reset: the port did not open") << false << reset << false << false << "" << false << false;
    QTest::newRow("Store Default, status unread") << false << store << true << true << "" << false << true;
}

void WindowModelTest::whatTheCloseCheckSwitchesOff()
{
    QFETCH(bool, supplyOnBefore);
    QFETCH(int, operation);
    QFETCH(bool, opened);
    QFETCH(bool, commandSent);
    QFETCH(QString, readBack);
    QFETCH(bool, failed);
    QFETCH(bool, mayBeOn);

    WindowModel model = detectedOn({usb0}, 1, supplyOnBefore ? " ON" : "OFF");
    model.expertRevealed();
    QCOMPARE(model.state().portsSwitchedOn.count("ttyUSB0"), std::size_t(supplyOnBefore));
    const std::optional<OperationRequest> request =
        Operation(operation) == Operation::PowerOff ? model.powerOffClicked()
        : Operation(operation) == Operation::Reset  ? model.resetClicked()
                                                    : model.storeDefaultClicked();
    QVERIFY(request);
    core::CableRun run;
    if (!readBack.isEmpty())
        run = foundRun("ttyUSB0", readBack.toStdString(), core::Verdict::NotDetected);
    run.port = "ttyUSB0";
    run.opened = opened;
    run.supplyCommandSent = commandSent;
    QVERIFY(!finished(model, *request, run, failed).run);

    QCOMPARE(model.state().portsSwitchedOn.count("ttyUSB0"), std::size_t(mayBeOn));
    const Requests close = model.closeRequested(CloseCause::User);
    QCOMPARE(bool(close.run), mayBeOn);
    QCOMPARE(close.close, !mayBeOn);
}

// The close's switch-off does not reach the cable (another program holds the port). The
// user is asked: Retry, or close all the same; with nobody at the screen the close tries
// again for a while, then ends and says the supply is still on.
void WindowModelTest::closeSwitchOffThatMissesTheCable_data()
{
    QTest::addColumn<int>("cause");
    QTest::addColumn<QList<bool>>("answers");  // the user's, in turn
    QTest::addColumn<int>("freeAfter");        // attempts that miss before the port is free (-1: never)
    QTest::addColumn<bool>("endsOff");

    const int user = int(CloseCause::User);
    const int signal = int(CloseCause::Signal);
    QTest::newRow("user retries once the holder let go") << user << QList<bool>{true} << 1 << true;
    QTest::newRow("user retries twice") << user << QList<bool>{true, true} << 2 << true;
    QTest::newRow("user closes anyway") << user << QList<bool>{false} << -1 << false;
    QTest::newRow("user retries, then closes anyway") << user << QList<bool>{true, false} << -1 << false;
    QTest::newRow("signal: the holder lets go during the retries") << signal << QList<bool>{} << 3 << true;
    QTest::newRow("signal: the port stays held") << signal << QList<bool>{} << -1 << false;
}

void WindowModelTest::closeSwitchOffThatMissesTheCable()
{
    QFETCH(int, cause);
    QFETCH(QList<bool>, answers);
    QFETCH(int, freeAfter);
    QFETCH(bool, endsOff);

    WindowModel model = detectedOn({usb0}, 1, " ON");
    Requests next = model.closeRequested(CloseCause(cause));
    core::CableRun held;  // the port would not open
    held.port = "ttyUSB0";
    int attempts = 0;
    int retries = 0;
    QStringList reports;
    while (next.run || !next.askAboutPort.empty()) {
        if (!next.stillOnReport.empty())
            reports << QString::fromStdString(next.stillOnReport);
        if (!next.askAboutPort.empty()) {
            QCOMPARE(next.askAboutPort, std::string("ttyUSB0"));
            QVERIFY(!answers.isEmpty());
            QVERIFY(!model.activateClicked());  // the close is still under way
            next = model.closeRetryChosen(answers.takeFirst());
            continue;
        }
        QCOMPARE(describe(next.run), QStringLiteral("ttyUSB0 off"));
        if (attempts > 0 && cause != int(CloseCause::User)) {
            QCOMPARE(next.run->delayMs, closeRetryPauseMs);
            ++retries;
        }
        const bool reached = freeAfter >= 0 && attempts >= freeAfter;
        ++attempts;
        next = finished(model, *next.run, reached ? switchedOff("ttyUSB0") : held, false);
        QVERIFY(attempts <= closeRetryCount + 1);
    }
    if (!next.stillOnReport.empty())
        reports << QString::fromStdString(next.stillOnReport);
    QVERIFY(next.close);
    QVERIFY(answers.isEmpty());
    QCOMPARE(model.state().portsSwitchedOn.count("ttyUSB0"), std::size_t(!endsOff));
    if (cause == int(CloseCause::User))
        QCOMPARE(reports, QStringList());  // the question said it
    else if (endsOff)
        QCOMPARE(retries, freeAfter);
    else
        QCOMPARE(reports, QStringList{QString::fromStdString(supplyStillOnReport("ttyUSB0"))});
    if (cause != int(CloseCause::User) && !endsOff)
        QCOMPARE(retries, closeRetryCount);
}

// The close's switch-off that does not read the supply back off: the user is asked, with
// the words of what is known ("is still on" only where the supply read on and the
// switch-off never went out, or the switch-off reads back on) and of why; with nobody at the screen the close retries,
// then writes the same on standard error.
void WindowModelTest::closeSwitchOffNotReadBack_data()
{
    QTest::addColumn<QString>("before");  // "on": Activate read 10.4 V; "may be on": its read-back failed
    QTest::addColumn<ReadBack>("readBack");
    QTest::addColumn<bool>("knownOn");
    QTest::addColumn<bool>("sent");

    for (const char* before : {"on", "may be on"}) {
        const auto row = [&](const char* how, ReadBack readBack, bool knownOn, bool sent) {
            QTest::newRow(qPrintable(QString("%1, %2").arg(before, how))) << QString(before) << readBack << knownOn << sent;
        };
        const bool on = QString(before) == "on";
        row("read-back garbled", ReadBack::Garbled, false, true);
        row("read-back unanswered", ReadBack::Unanswered, false, true);
        row("port held", ReadBack::PortHeld, on, false);
        row("read-back shows on", ReadBack::ShowsOn, true, true);
    }
}

void WindowModelTest::closeSwitchOffNotReadBack()
{
    QFETCH(QString, before);
    QFETCH(ReadBack, readBack);
    QFETCH(bool, knownOn);
    QFETCH(bool, sent);

    const core::CableRun run = runEndingWith(Operation::PowerOff, readBack);
    const bool garbled = readBack == ReadBack::Garbled;
    const std::exception_ptr failure =
        garbled ? std::make_exception_ptr(CableProtocol::NumberFormatError("The cable's voltage reading '#0.0' is not a number."))
                : nullptr;
    const std::optional<serial::SerialError> openFailure =
        run.opened ? std::nullopt : std::optional(serial::SerialError(serial::SerialFault::InUse, "busy", 16));
    core::RunFacts facts{run, Operation::PowerOff};
    facts.openFailure = openFailure;
    facts.openFailureText = "held";
    facts.raised = failure;
    const core::RunMeaning meaning = core::meaningOf(facts);
    const std::string cause = causeLineOf(meaning);
    const bool readOn = readBack == ReadBack::ShowsOn;
    SwitchOffMiss miss{"ttyUSB0", knownOn, sent, run.opened, run.opened ? cause : std::string(), {}};
    if (readOn)
        miss.readBackOn = run.supply;
    else if (run.opened)
        QVERIFY(!cause.empty());

    for (const CloseCause closeCause : {CloseCause::User, CloseCause::Signal}) {
        WindowModel model;
        if (before == "on") {
            model = detectedOn({usb0}, 1, " ON");
        } else {
            model.portsListed({usb0});
            const std::optional<OperationRequest> activate = model.activateClicked();
            finished(model, *activate, runEndingWith(Operation::Activate, ReadBack::Unanswered), false);
        }
        Requests next = model.closeRequested(closeCause);
        QCOMPARE(describe(next.run), QStringLiteral("ttyUSB0 off"));
        int tries = 0;
        while (next.run) {
            ++tries;
            next = model.operationFinished(*next.run, run, meaning);
            QVERIFY(next.failureTold);  // told once, in the question or the report
        }
        if (closeCause == CloseCause::User) {
            QCOMPARE(tries, 1);
            QCOMPARE(next.askAboutPort, std::string("ttyUSB0"));
            QCOMPARE(next.question, switchOffMissQuestion(miss));
            QVERIFY(!next.close);
            next = model.closeRetryChosen(false);
        } else {
            QCOMPARE(tries, 1 + closeRetryCount);
            QCOMPARE(next.stillOnReport, switchOffMissReport(miss));
        }
        QVERIFY(next.close);
    }
    // The words themselves, for the cases the user meets most.
    if (readOn)
        QCOMPARE(switchOffMissQuestion(miss),
                 std::string("The supply on pin 9 of ttyUSB0 is still on: its switch-off reads back Power ON, 10.4V on "
                             "pin 9.\r\nRetry, or Cancel to close the window and leave the supply on."));
    if (before == "on" && readBack == ReadBack::PortHeld)
        QCOMPARE(switchOffMissQuestion(miss), supplyStillOnQuestion("ttyUSB0"));
    if (before == "may be on" && readBack == ReadBack::Unanswered)
        QCOMPARE(switchOffMissQuestion(miss),
                 std::string("The supply on pin 9 of ttyUSB0 may still be on: its switch-off could not be read back.\r\n"
                             "No TARVO K7 answered on ttyUSB0.\r\nRetry, or Cancel to close the window all the same."));
}

// The cable pulled out just before the close (the list has not caught up): its port does not
// open, and a cable that is gone feeds nothing. No question: the open's own message was the
// one thing to say, and the window closes.
void WindowModelTest::closeForgetsACableThatIsGone()
{
    for (const CloseCause cause : {CloseCause::User, CloseCause::Signal}) {
        WindowModel model = detectedOn({usb0}, 1, " ON");
        Requests next = model.closeRequested(cause);
        QCOMPARE(describe(next.run), QStringLiteral("ttyUSB0 off"));
        next = finished(model, *next.run, runEndingWith(Operation::PowerOff, ReadBack::PortHeld), false, {}, true);
        QVERIFY(!next.run);
        QCOMPARE(next.askAboutPort, std::string());
        QCOMPARE(next.stillOnReport, std::string());
        QVERIFY(next.close);
        QVERIFY(model.state().portsSwitchedOn.empty());
    }
}

// What a running operation reports goes to the model first, so that the view draws it at
// once; the view alone tells why the port did not open, and beeps.
void WindowModelTest::reportsReachTheModelBeforeTheView()
{
    struct RecordingView : ProgressView {
        const WindowModel* model = nullptr;
        std::vector<ShownWindow> drawn;
        std::vector<std::pair<std::string, bool>> told;  // message, and whether the model knew then
        int beeps = 0;
        void draw() override { drawn.push_back(model->shown()); }
        void tellOpenFailure(const std::string& message) override { told.emplace_back(message, model->state().openDenied); }
        void beep() override { ++beeps; }
    };
    // The same run twice: reported through the adapter, and handed straight to a model.
    const auto started = [] {
        WindowModel model;
        model.portsListed({usb0, usb1});
        model.portChosen(1);
        QTEST_ASSERT(model.activateClicked());
        return model;
    };
    WindowModel model = started();
    WindowModel expected = started();
    RecordingView view;
    view.model = &model;
    ModelProgress adapter(model, view);
    core::Progress& progress = adapter;

    progress.openFailed("Access denied to ttyUSB0", true);
    QCOMPARE(view.told.size(), std::size_t(1));
    QCOMPARE(view.told[0].first, std::string("Access denied to ttyUSB0"));
    QVERIFY(view.told[0].second);

    progress.guidance("Looking for the cable");
    expected.guidanceGiven("Looking for the cable");
    QCOMPARE(view.drawn.back(), expected.shown());
    progress.identified("USBRV60", "V1.02");
    expected.identified("USBRV60", "V1.02");
    QCOMPARE(view.drawn.back(), expected.shown());
    progress.supplyFound({core::SupplyState::On, 10.4});
    expected.supplyFound({core::SupplyState::On, 10.4});
    QCOMPARE(view.drawn.back(), expected.shown());
    progress.supplyMeasured(core::SupplyState::Off, 0.0);
    expected.supplyMeasured(core::SupplyState::Off, 0.0);
    QCOMPARE(view.drawn.back(), expected.shown());
    progress.linkFound(true);
    expected.linkFound(true);
    QCOMPARE(view.drawn.back(), expected.shown());
    progress.concluded(core::Verdict::NotDetected);
    expected.guidanceGiven(core::verdictText(core::Verdict::NotDetected));
    QCOMPARE(view.drawn.back(), expected.shown());
    progress.sendFailed();
    expected.sendFailed();
    QCOMPARE(view.drawn.back(), expected.shown());
    QCOMPARE(view.drawn.size(), std::size_t(7));

    QCOMPARE(view.beeps, 0);
    progress.beep();
    QCOMPARE(view.beeps, 1);
    QCOMPARE(view.drawn.size(), std::size_t(7));
}

// Starts a QCoreApplication without any GUI, so the test needs no display. The .moc include after
// it is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(WindowModelTest)
#include "tst_window_model.moc"
