// tarvo_k7_power.exe (64-bit) under Wine on a virtual X display against the simulated cable
// on COM1: the window shows the Linux window's controls at their places, the expert
// controls come by the keys and by the Ctrl double click on the voltage panel, and real
// X clicks on Activate, the supply options, Reset, Store Default and Power OFF give the
// commands, pauses and verdicts of the Linux window, from the same tables.
//
// The port list shows the cable only through the product's own SetupAPI listing: the rig
// registers the cable's device nodes in the prefix (WineCable), as plugging it in does.
#include "ActivationScenarios.h"
#include "CablePauseChecks.h"
#include "GuidanceTexts.h"
#include "SupplyTable.h"
#include "Verdict.h"
#include "WineCable.h"
#include "WineWindow.h"
#include "WindowDesign.h"
#include "WindowModel.h"
#include "WindowTexts.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

#include <cstdio>
#include <memory>

using scenarios::Scenario;

// What the mouse does before the keys of a row of the keyboard's table.
// What the mouse did before the keys: nothing, Activate, or Activate and then one option
// of the supply (8V, Stop, 10.4V).
enum class Before { Nothing, Activated, SupplyChosen, StopChosen, HighestChosen };
Q_DECLARE_METATYPE(Before)

namespace {

constexpr int kRunLimitMs = 30'000;
const QString connectRelayText =
    "Connect TARVO K7 cable to TARVO Rv60 protection relay, then click 'Activate' button.";

std::shared_ptr<sim::SimulatedCable> cableFor(Scenario scenario)
{
    auto cable = std::make_shared<sim::SimulatedCable>();
    scenarios::setUp(*cable, scenario);
    return cable;
}

QString commandsOf(const std::vector<sim::ReceivedCommand>& received)
{
    QStringList texts;
    for (const sim::ReceivedCommand& command : received)
        texts << QString::fromStdString(command.text);
    return texts.join(' ');
}

// What has the keyboard focus: a control's caption, or what the control is.
QString focusedName(const WindowReading& reading)
{
    if (reading.focusId == 0)
        return "nothing";
    const WindowReading::Control control = reading.controls.value(reading.focusId);
    if (control.className.compare("ListBox", Qt::CaseInsensitive) == 0)
        return "port list";
    if (control.className.compare("Edit", Qt::CaseInsensitive) == 0)
        return "guidance text";
    return control.text;
}

// The design's place of a control at 100 %; a caption the font runs wider may widen it.
void checkPlace(const WindowReading& reading, const QString& caption, const QRect& design, bool visible)
{
    const WindowReading::Control control = reading.byText(caption);
    QVERIFY2(!control.className.isEmpty(), qPrintable("no control \"" + caption + "\""));
    QCOMPARE(control.visible, visible);
    QCOMPARE(control.rect.topLeft(), design.topLeft());
    QCOMPARE(control.rect.height(), design.height());
    QVERIFY2(control.rect.width() >= design.width() && control.rect.width() <= design.width() + 20,
             qPrintable(caption + " is " + QString::number(control.rect.width()) + " wide"));
}

// One line of window_probe.exe --measure: its kind ("guidance", "keys" or "panel N"), font and figures.
struct Measure {
    QString kind;
    QString font;
    QMap<QString, int> figures;
};

QList<Measure> parseMeasures(const QStringList& lines)
{
    static const QRegularExpression pattern("^measure (guidance|keys|panel \\d) (\\w+) (.*)$");
    QList<Measure> measures;
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = pattern.match(line);
        if (!match.hasMatch())
            continue;
        Measure measure{match.captured(1), match.captured(2), {}};
        for (const QString& figure : match.captured(3).split(' ', Qt::SkipEmptyParts))
            measure.figures.insert(figure.section('=', 0, 0), figure.section('=', 1).toInt());
        measures << measure;
    }
    return measures;
}

// The longest static text of a box: what it says.
QString boxText(const WindowReading& box)
{
    QString text;
    for (const WindowReading::Control& control : box.controls) {
        if (control.className.compare("Static", Qt::CaseInsensitive) == 0 && control.text.size() > text.size())
            text = control.text;
    }
    return text;
}

QString escapedLineEnds(const std::string& text)
{
    return QString::fromLatin1(text).replace("\r\n", "\\r\\n");
}

class TestWineWindow : public QObject {
    Q_OBJECT

public:
    explicit TestWineWindow(WineCable& wine) : m_wine(wine) {}

private slots:
    void init();
    void cleanup();

    void showsTheLinuxWindowsControls();
    void expertKeysRevealAndWiden();
    void ctrlDoubleClickOnVoltagePanelReveals();
    void listsTheCableThroughSetupApi();
    void activateAsOnLinux_data();
    void activateAsOnLinux();
    void pausesAsTheCableSeesThem_data();
    void pausesAsTheCableSeesThem();
    void closeWithSupplyOnSendsPowerOffFirst();
    void closeThatCannotReachTheCableAsksInWindowsOwnBox();
    void unplugDuringActivateSaysSoWithoutABox();
    void unplugRightAfterTheSwitchOnSaysSoWithoutABox();
    void powerOffSaysWhatItReadBack();
    void keysMoveTheFocusAsOnLinux_data();
    void keysMoveTheFocusAsOnLinux();
    void panelsShowTheirMeaningUnderThePointer_data();
    void panelsShowTheirMeaningUnderThePointer();
    void questionsAreAnsweredInABox_data();
    void questionsAreAnsweredInABox();
    void helpBoxFitsTheScreen_data();
    void helpBoxFitsTheScreen();
    void enterAndEscapeAsInADialog_data();
    void enterAndEscapeAsInADialog();
    void everyTextFitsWhole_data();
    void everyTextFitsWhole();
    void screenshots();
    void sessionEndDuringActivateWaitsForIt();  // ends the prefix's session, then starts it anew
    void sessionEndSwitchesTheSupplyOff();  // last: it ends the prefix's session

private:
    // A fresh window on a fresh cable, listed on COM1.
    bool startWindow(std::shared_ptr<sim::SimulatedCable> cable, sim::CableTiming timing = sim::CableTiming::instant());
    // Activate clicked on an unpowered phase 2 relay, and its run over.
    WindowReading activateAndWait();
    // Every guidance the window shows, in turn, until it shows `last`; `boxSeen`: whether a
    // message box came up meanwhile.
    QStringList guidancesUntil(const QString& last, bool& boxSeen);
    void runPauseCase(const cable_pauses::PauseCase& theCase, std::vector<sim::ReceivedCommand>& received);
    // The prefix's desktop at `dpi` (0: Wine's default, 96), from the next session on.
    bool setDesktopDpi(int dpi);
    // What does not fit of the panels' texts as the window shows them now.
    QStringList panelProblems(const QString& when, QStringList& figures);

    WineCable& m_wine;
    std::unique_ptr<WineWindow> m_window;
    std::shared_ptr<sim::SimulatedCable> m_cable;
};

void TestWineWindow::init()
{
    m_window.reset();
}

void TestWineWindow::cleanup()
{
    m_window.reset();  // killed: the cable first sees no close check
    m_wine.unplug();
}

bool TestWineWindow::startWindow(std::shared_ptr<sim::SimulatedCable> cable, sim::CableTiming timing)
{
    m_cable = cable;
    m_wine.plug(m_cable, timing);
    m_window = std::make_unique<WineWindow>(m_wine);
    QString why;
    if (!m_window->start(why)) {
        qWarning("%s", qPrintable(why));
        return false;
    }
    return true;
}

// Every caller's cable holds an unpowered phase 2 relay: the run is over once the cable
// has had its seven commands and the window shows the verdict. Power OFF is offered as soon
// as the supply reads back on after "m9", before the run concludes (and the option Stop,
// checked after its first status read, is cleared), so it tells no end.
WindowReading TestWineWindow::activateAndWait()
{
    m_window->click("&Activate");
    return m_window->readUntil(
        [&](const WindowReading& r) {
            return r.byText("&Power OFF").enabled && m_cable->received().size() >= 7
                   && r.guidance() == "TARVO K7 Cable powers Tarvo Rv60 Phase 2 Relay\r\nSerial software can be used.";
        },
        kRunLimitMs);
}

QStringList TestWineWindow::guidancesUntil(const QString& last, bool& boxSeen)
{
    QStringList seen;
    m_window->readUntil(
        [&](const WindowReading& r) {
            boxSeen = boxSeen || m_window->boxShown();
            if (seen.isEmpty() || seen.last() != r.guidance())
                seen << r.guidance();
            return r.guidance() == last;
        },
        kRunLimitMs);
    return seen;
}

void TestWineWindow::showsTheLinuxWindowsControls()
{
    QVERIFY(startWindow(cableFor(Scenario::Phase2Unpowered)));
    const WindowReading r = m_window->read();
    QCOMPARE(r.client, QSize(380, 265));
    QCOMPARE(r.dpi, 96);
    checkPlace(r, "&Activate", {140, 160, 73, 25}, true);
    checkPlace(r, "&Power OFF", {140, 200, 73, 25}, true);
    checkPlace(r, "&Exit", {234, 200, 73, 25}, true);
    checkPlace(r, "&Reset", {38, 200, 75, 25}, false);
    checkPlace(r, "&Store Default", {329, 200, 75, 25}, false);
    checkPlace(r, "PS on pin 9", {330, 5, 71, 175}, false);
    checkPlace(r, "Available COM port :", {56, 8, 97, 13}, true);
    for (const char* option : {"Stop", "4.5V", "5.2V", "5.5V", "8V", "10.4V"})
        QVERIFY2(!r.byText(option).className.isEmpty() && !r.byText(option).visible, option);
    QVERIFY(!r.byText("&Power OFF").enabled);
    QVERIFY(r.byText("&Exit").enabled);
    QCOMPARE(r.panels, QStringList({" ---", " ---", " ---", " ---", ""}));
    QVERIFY(m_cable->received().empty());
}

// The port list comes from the product's SetupAPI listing: the placeholder, then the lone
// cable by the name its USB device reports, which is chosen by itself.
void TestWineWindow::listsTheCableThroughSetupApi()
{
    QVERIFY(startWindow(cableFor(Scenario::Phase2Unpowered)));
    const WindowReading r = m_window->readUntil([](const WindowReading& r) { return r.portLines.size() == 2; },
                                                kRunLimitMs);
    QCOMPARE(r.portLines.value(0), QString("Select COM Port..."));
    QCOMPARE(r.portLines.value(1), QString("COM1 TARVO K7 on bus USB"));
    QCOMPARE(r.selectedLine, 1);
    QCOMPARE(r.guidance(), connectRelayText);
    QVERIFY(r.byText("&Activate").enabled);
    QVERIFY(m_cable->received().empty());  // listing opens no port

    // The cable unplugged: gone from the list at the next refresh, and the user is told.
    // The list is drawn before the rest, and the device fixture takes the COM port away
    // before the USB device: wait for the window to settle, not for its first change.
    QVERIFY(m_wine.removeCableDevices());
    const WindowReading gone = m_window->readUntil(
        [](const WindowReading& r) {
            return r.portLines.size() == 1 && r.guidance() == "Please connect a TARVO K7 USB cable to an USB port..." &&
                   !r.byText("&Activate").enabled;
        },
        kRunLimitMs);
    QVERIFY(m_wine.addCableDevices());
    QCOMPARE(gone.portLines, QStringList{"Select COM Port..."});
    QCOMPARE(gone.guidance(), QString("Please connect a TARVO K7 USB cable to an USB port..."));
    QVERIFY(!gone.byText("&Activate").enabled);
}

void TestWineWindow::expertKeysRevealAndWiden()
{
    QVERIFY(startWindow(cableFor(Scenario::Phase2Unpowered)));
    const int narrowOuter = m_window->read().outer.width();
    QVERIFY(narrowOuter < 431);
    m_window->keys("ctrl+shift+v");
    const WindowReading r =
        m_window->readUntil([](const WindowReading& r) { return r.byText("PS on pin 9").visible; }, kRunLimitMs);
    QVERIFY(r.byText("PS on pin 9").visible);
    for (const char* caption : {"&Reset", "&Store Default", "Stop", "10.4V"}) {
        QVERIFY2(r.byText(caption).visible, caption);
        QVERIFY2(r.byText(caption).enabled, caption);  // the reveal enables them until the rules run again
    }
    QCOMPARE(r.outer.width(), 431);
    QCOMPARE(r.client.height(), 265);
}

void TestWineWindow::ctrlDoubleClickOnVoltagePanelReveals()
{
    QVERIFY(startWindow(cableFor(Scenario::Phase2Unpowered)));
    const int statusBarTop = m_window->read().client.height() - 10;
    const QPoint voltagePanel(50 + 90 + 65 + 21, statusBarTop);
    const QPoint powerPanel(50 + 90 + 30, statusBarTop);
    // A double click without Ctrl, or with Ctrl on another panel, reveals nothing.
    m_window->clickAt(voltagePanel, true);
    m_window->clickAt(powerPanel, true, "ctrl");
    QVERIFY(!m_window->read().byText("PS on pin 9").visible);
    m_window->clickAt(voltagePanel, true, "ctrl");
    const WindowReading r =
        m_window->readUntil([](const WindowReading& r) { return r.byText("PS on pin 9").visible; }, kRunLimitMs);
    QVERIFY(r.byText("&Reset").visible);
    QCOMPARE(r.outer.width(), 431);
}

void TestWineWindow::activateAsOnLinux_data()
{
    scenarios::addVerdictRows();
}

void TestWineWindow::activateAsOnLinux()
{
    QFETCH(Scenario, scenario);
    QFETCH(QString, expectedCommands);
    QFETCH(QString, expectedMemo);
    const QString cause = scenarios::windowCauseLine(scenario, "COM1");
    const QString memo = cause.isEmpty() ? expectedMemo : expectedMemo + "\r\n" + cause;
    QFETCH(QString, identity);
    QFETCH(QString, power);
    QVERIFY(startWindow(cableFor(scenario)));
    m_window->readUntil([](const WindowReading& r) { return r.byText("&Activate").enabled; }, kRunLimitMs);
    m_window->click("&Activate");
    const WindowReading r = m_window->readUntil(
        [&](const WindowReading& r) {
            return commandsOf(m_cable->received()) == expectedCommands && r.guidance() == memo
                   && r.panels.value(4) == identity && r.panels.value(2) == power;
        },
        kRunLimitMs);
    QCOMPARE(commandsOf(m_cable->received()), expectedCommands);
    QCOMPARE(r.guidance(), memo);
    QCOMPARE(r.panels.value(4), identity);
    QCOMPARE(r.panels.value(2), power);
    for (const sim::ReceivedCommand& command : m_cable->received())
        QVERIFY2(!command.dtrOn, "DTR was on when a command reached the cable");
}

void TestWineWindow::pausesAsTheCableSeesThem_data()
{
    cable_pauses::addPauseCaseRows();
}

// The operation's own control, clicked through X on a window whose cable Activate has
// found (the supply operations are offered only then).
void TestWineWindow::runPauseCase(const cable_pauses::PauseCase& theCase, std::vector<sim::ReceivedCommand>& received)
{
    auto cable = std::make_shared<sim::SimulatedCable>();
    cable->setRelay(theCase.relay);
    if (!startWindow(cable))
        return;
    m_window->readUntil([](const WindowReading& r) { return r.byText("&Activate").enabled; }, kRunLimitMs);
    QString caption = "&Activate";
    if (theCase.operation != core::Operation::Activate) {
        activateAndWait();
        m_window->keys("ctrl+shift+v");
        m_window->readUntil([](const WindowReading& r) { return r.byText("&Reset").enabled; }, kRunLimitMs);
        cable->clearRecord();
        switch (theCase.operation) {
        case core::Operation::SupplyChoice: caption = QString::fromStdString(core::supplyChoiceLabels.at(theCase.item)); break;
        case core::Operation::Reset: caption = "&Reset"; break;
        case core::Operation::StoreDefault: caption = "&Store Default"; break;
        case core::Operation::PowerOff: caption = "&Power OFF"; break;
        case core::Operation::Status:
        case core::Operation::Activate: break;
        }
    }
    const std::size_t expected = cable_pauses::parseSequence(theCase.sequence).commands.size();
    // The control is there to be clicked (the reveal widens the window: a loaded machine
    // may draw it late).
    const WindowReading ready = m_window->readUntil(
        [&](const WindowReading& r) { return r.byText(caption).enabled && r.byText(caption).visible; }, kRunLimitMs);
    QVERIFY2(ready.byText(caption).enabled, qPrintable(caption + " is not enabled"));
    m_window->click(caption);
    m_window->readUntil([&](const WindowReading&) { return cable->received().size() >= expected; }, kRunLimitMs);
    QTest::qWait(300);  // anything more that would follow
    received = cable->received();
    m_window.reset();
}

void TestWineWindow::pausesAsTheCableSeesThem()
{
    cable_pauses::checkPauseCase(
        [this](const cable_pauses::PauseCase& theCase, std::vector<sim::ReceivedCommand>& received) {
            runPauseCase(theCase, received);
        });
}

void TestWineWindow::closeWithSupplyOnSendsPowerOffFirst()
{
    QVERIFY(startWindow(cableFor(Scenario::Phase2Unpowered)));
    m_window->readUntil([](const WindowReading& r) { return r.byText("&Activate").enabled; }, kRunLimitMs);
    const WindowReading activated = activateAndWait();
    QCOMPARE(activated.panels.value(2), QString(" Power  ON"));
    m_cable->clearRecord();
    m_window->keys("alt+F4");
    QCOMPARE(m_window->waitForEnd(kRunLimitMs), 0);
    QCOMPARE(commandsOf(m_cable->received()), QString("m0 mA mU"));
}

// The window closes with the supply on while COM1 cannot be opened: the open's own box,
// then Windows' own question box in the window's words with Retry (the default) and
// Cancel; Retry once the port is back switches the supply off, and the window ends.
void TestWineWindow::closeThatCannotReachTheCableAsksInWindowsOwnBox()
{
    QVERIFY(startWindow(cableFor(Scenario::Phase2Unpowered)));
    m_window->readUntil([](const WindowReading& r) { return r.byText("&Activate").enabled; }, kRunLimitMs);
    QCOMPARE(activateAndWait().panels.value(2), QString(" Power  ON"));
    const QString port = m_wine.wine().comTarget("COM1");
    QVERIFY(!port.isEmpty());
    QVERIFY(m_wine.wine().pointComName("COM1", port + ".gone"));
    auto restore = qScopeGuard([&] { m_wine.wine().pointComName("COM1", port); });
    m_cable->clearRecord();

    m_window->keys("alt+F4");
    WindowReading box;
    const auto boxSays = [&](const QString& start) {
        return QTest::qWaitFor(
            [&] {
                box = m_window->read("Tarvo_K7_Power");
                return !boxText(box).isEmpty() && boxText(box).startsWith(start);
            },
            kRunLimitMs);
    };
    QVERIFY(boxSays(""));  // the open's failure, as the serial component words it
    QVERIFY2(!boxText(box).startsWith("The supply"), qPrintable(boxText(box)));
    m_window->keys("Return");
    QVERIFY2(boxSays("The supply on pin 9"), qPrintable(boxText(box)));
    QCOMPARE(boxText(box), QString("The supply on pin 9 of COM1 is still on: switching it off did not reach the TARVO "
                                   "K7 USB cable.\r\nRetry once the port is free, or Cancel to close the window and "
                                   "leave the supply on."));
    QVERIFY(box.idOf("&Retry") >= 0 && box.idOf("Cancel") >= 0);
    QVERIFY(m_cable->received().empty());

    QVERIFY(m_wine.wine().pointComName("COM1", port));
    m_window->keys("Return");  // Retry, the box's default
    QCOMPARE(m_window->waitForEnd(kRunLimitMs), 0);
    QCOMPARE(commandsOf(m_cable->received()), QString("m0 mA mU"));
}

// The cable pulled out while Activate identifies it (at 300 baud, so that the run is still
// short of "m9" when the cable has gone): the window says so under its guidance, as the
// Linux window does, and no box comes up; once the port list has caught up, it asks for a
// cable.
// (The rig's pulled cable gives the program silence, not the port errors a Windows driver
// gives, such as "Read error (Error: 109)": that these take no box either is the model
// suite's, runEndSaysWhy.)
void TestWineWindow::unplugDuringActivateSaysSoWithoutABox()
{
    QVERIFY(startWindow(cableFor(Scenario::Phase1Unpowered), sim::CableTiming::baud300()));
    m_window->readUntil([](const WindowReading& r) { return r.byText("&Activate").enabled; }, kRunLimitMs);
    m_window->click("&Activate");
    QVERIFY(QTest::qWaitFor([&] { return !m_cable->received().empty(); }, kRunLimitMs));
    QVERIFY(m_wine.removeCableDevices());
    const QString receivedBefore = commandsOf(m_cable->received());
    m_wine.unplug();
    QVERIFY2(!receivedBefore.contains("m9"), qPrintable("pulled out too late, after " + receivedBefore));

    const QString notDetected = QString::fromStdString(core::notDetectedText);
    const QString unplugged = notDetected + "\r\nThe cable on COM1 was unplugged.";
    const QString connectCable = QString::fromStdString(core::connectCableText);
    bool boxSeen = false;
    const QStringList seen = guidancesUntil(connectCable, boxSeen);
    QVERIFY(m_wine.addCableDevices());
    QVERIFY2(!boxSeen, "a message box came up");
    QVERIFY2(seen.contains(unplugged), qPrintable(seen.join(" | ")));
    QCOMPARE(seen.last(), connectCable);
}

// Pulled out right after "m9": the guidance says the cable was unplugged, as on Linux, and
// no box comes up. (The rig's pulled cable gives silence; the send that a Windows driver
// fails after an unplug, which took the box "Error while sending byte on serial port",
// is the model suite's, runEndSaysWhy.)
void TestWineWindow::unplugRightAfterTheSwitchOnSaysSoWithoutABox()
{
    QVERIFY(startWindow(cableFor(Scenario::Phase2Unpowered), sim::CableTiming::baud300()));
    m_window->readUntil([](const WindowReading& r) { return r.byText("&Activate").enabled; }, kRunLimitMs);
    m_window->click("&Activate");
    QVERIFY(QTest::qWaitFor([&] { return commandsOf(m_cable->received()).endsWith("m9"); }, kRunLimitMs));
    QVERIFY(m_wine.removeCableDevices());
    m_wine.unplug();

    const QString unplugged = QString::fromStdString(core::notDetectedText) + "\r\nThe cable on COM1 was unplugged.";
    const QString connectCable = QString::fromStdString(core::connectCableText);
    bool boxSeen = false;
    const QStringList seen = guidancesUntil(connectCable, boxSeen);
    QVERIFY(m_wine.addCableDevices());
    QVERIFY2(!boxSeen, "a message box came up");
    QVERIFY2(seen.contains(unplugged), qPrintable(seen.join(" | ")));
}

// Power OFF after Activate: the guidance says what the cable read back, and Activate is
// offered again (the panels go back to " ---": the port was chosen by the list itself).
void TestWineWindow::powerOffSaysWhatItReadBack()
{
    QVERIFY(startWindow(cableFor(Scenario::Phase2Unpowered)));
    m_window->readUntil([](const WindowReading& r) { return r.byText("&Activate").enabled; }, kRunLimitMs);
    QCOMPARE(activateAndWait().panels.value(2), QString(" Power  ON"));
    m_cable->clearRecord();
    m_window->click("&Power OFF");
    const QString readOff =
        QString::fromStdString(window::supplyReadOffText("COM1", {core::SupplyState::Off, 0.0}));
    const WindowReading r = m_window->readUntil(
        [&](const WindowReading& r) { return r.guidance() == readOff && r.byText("&Activate").enabled; }, kRunLimitMs);
    QCOMPARE(r.guidance(), readOff);
    QVERIFY(r.byText("&Activate").enabled);
    QVERIFY(!r.byText("&Power OFF").enabled);
    QCOMPARE(commandsOf(m_cable->received()), QString("m0 mA mU"));
    QVERIFY(!m_cable->supplyOn());
}

void TestWineWindow::keysMoveTheFocusAsOnLinux_data()
{
    QTest::addColumn<Before>("before");     // what the mouse did before the keys
    QTest::addColumn<QStringList>("keys");  // sent one after the other
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("commandsAfterKeys");  // what the keys' own run sends the cable

    const auto row = [](const char* name, Before before, const QStringList& keys, const char* focused,
                        int commands = 0) {
        QTest::newRow(name) << before << keys << QString(focused) << commands;
    };
    // Store Default and Reset hidden, Power OFF disabled.
    row("at the start", Before::Nothing, {}, "&Activate");
    row("Tab", Before::Nothing, {"Tab"}, "&Exit");
    row("Tab twice", Before::Nothing, {"Tab", "Tab"}, "port list");
    row("Tab three times", Before::Nothing, {"Tab", "Tab", "Tab"}, "guidance text");
    row("Tab leaves the guidance text", Before::Nothing, {"Tab", "Tab", "Tab", "Tab"}, "&Activate");
    row("Shift+Tab", Before::Nothing, {"shift+Tab"}, "guidance text");
    row("Shift+Tab leaves the guidance text", Before::Nothing, {"shift+Tab", "shift+Tab"}, "port list");
    row("Ctrl+Shift+V: the first option", Before::Nothing, {"ctrl+shift+v"}, "Stop");
    row("Ctrl+Shift+V from the guidance text", Before::Nothing, {"shift+Tab", "ctrl+shift+v"}, "Stop");
    row("Ctrl+Shift+V, Tab", Before::Nothing, {"ctrl+shift+v", "Tab"}, "port list");
    row("Ctrl+Shift+V, Shift+Tab", Before::Nothing, {"ctrl+shift+v", "shift+Tab"}, "&Exit");
    // Activate's run disables it; the guidance text takes the focus, not Exit, and not
    // the port list, where an arrow would choose the placeholder and hide the supply.
    row("Space on Activate", Before::Nothing, {"space"}, "guidance text", 7);
    row("Space on Activate, then Up", Before::Nothing, {"space", "Up"}, "guidance text", 7);
    row("Space on Activate, then Space", Before::Nothing, {"space", "space"}, "guidance text", 7);
    row("after Activate, Shift+Tab", Before::Activated, {"shift+Tab"}, "&Power OFF");
    row("Space on Power OFF", Before::Activated, {"shift+Tab", "space"}, "guidance text", 3);
    row("Space on Power OFF, then Up", Before::Activated, {"shift+Tab", "space", "Up"}, "guidance text", 3);
    row("after Activate, Ctrl+Shift+V: the first option", Before::Activated, {"ctrl+shift+v"}, "Stop");
    row("the expert buttons in the Tab order", Before::Activated,
        {"ctrl+shift+v", "shift+Tab", "shift+Tab", "shift+Tab"}, "&Store Default");
    row("from the options to Power OFF", Before::Activated, {"ctrl+shift+v", "Tab", "Tab"}, "&Power OFF");
    row("Ctrl+Shift+V: the checked option", Before::SupplyChosen, {"Tab", "ctrl+shift+v"}, "8V");
    row("Tab into the options: the checked one", Before::SupplyChosen, {"shift+Tab", "Tab"}, "8V");
    // The arrows in the options: from a checked one each step sets its supply; with none
    // checked they only move.
    row("Down from the checked option", Before::SupplyChosen, {"Down"}, "10.4V", 3);
    row("Up from the checked option", Before::SupplyChosen, {"Up"}, "5.5V", 3);
    row("Down with no option checked", Before::Activated, {"ctrl+shift+v", "Down"}, "4.5V");
    row("Down, Up with no option checked", Before::Activated, {"ctrl+shift+v", "Down", "Down", "Up"}, "4.5V");
    row("Space on an option with none checked", Before::Activated, {"ctrl+shift+v", "Down", "space"}, "4.5V", 3);
    // No arrow wraps round from one end to the other: Up on Stop would switch 10.4 V on.
    row("Up on Stop, checked", Before::StopChosen, {"Up"}, "Stop");
    row("Left on Stop, checked", Before::StopChosen, {"Left"}, "Stop");
    row("Down on 10.4V, checked", Before::HighestChosen, {"Down"}, "10.4V");
    row("Right on 10.4V, checked", Before::HighestChosen, {"Right"}, "10.4V");
    row("Up on Stop with no option checked", Before::Activated, {"ctrl+shift+v", "Up"}, "Stop");
    row("Down on 10.4V with no option checked", Before::Activated,
        {"ctrl+shift+v", "Down", "Down", "Down", "Down", "Down", "Down"}, "10.4V");
}

void TestWineWindow::keysMoveTheFocusAsOnLinux()
{
    QFETCH(Before, before);
    QFETCH(QStringList, keys);
    QFETCH(QString, focused);
    QFETCH(int, commandsAfterKeys);
    QVERIFY(startWindow(cableFor(Scenario::Phase2Unpowered)));
    m_window->readUntil([](const WindowReading& r) { return r.byText("&Activate").enabled; }, kRunLimitMs);
    if (before != Before::Nothing) {
        QCOMPARE(activateAndWait().panels.value(2), QString(" Power  ON"));
        m_cable->clearRecord();
    }
    const QString option = before == Before::SupplyChosen ? "8V"
                           : before == Before::StopChosen ? "Stop"
                           : before == Before::HighestChosen ? "10.4V"
                                                             : QString();
    if (!option.isEmpty()) {
        m_window->keys("ctrl+shift+v");
        m_window->readUntil([&](const WindowReading& r) { return r.byText(option).enabled; }, kRunLimitMs);
        m_window->click(option);
        const WindowReading chosen = m_window->readUntil(
            [&](const WindowReading& r) { return r.byText(option).checked && m_cable->received().size() >= 3; },
            kRunLimitMs);
        QVERIFY(chosen.byText(option).checked);
        // The choice's run over: nothing more reaches the cable.
        std::size_t heard = 0;
        while (heard != m_cable->received().size()) {
            heard = m_cable->received().size();
            QTest::qWait(500);
        }
        m_cable->clearRecord();
    }
    const int chosenLine = m_window->read().selectedLine;
    QCOMPARE(chosenLine, 1);  // the lone cable, picked by itself
    for (const QString& step : keys) {
        m_window->keys(step);
        QTest::qWait(400);  // the window takes the keys before the next ones
    }
    const WindowReading r = m_window->readUntil(
        [&](const WindowReading& r) {
            return focusedName(r) == focused && int(m_cable->received().size()) >= commandsAfterKeys;
        },
        commandsAfterKeys ? kRunLimitMs : 3'000);
    QCOMPARE(focusedName(r), focused);
    QCOMPARE(int(m_cable->received().size()), commandsAfterKeys);
    QCOMPARE(r.selectedLine, chosenLine);  // no key chose another port, or none
    if (!option.isEmpty())
        QVERIFY(r.byText(option).checked || commandsAfterKeys > 0);
}

void TestWineWindow::panelsShowTheirMeaningUnderThePointer_data()
{
    QTest::addColumn<int>("panel");
    QTest::addColumn<QString>("meaning");
    const char* meanings[] = {"Serial port", "Link to the relay", "Cable supply", "Voltage on pin 9", "Cable identity"};
    for (int i = 0; i < 5; ++i)
        QTest::newRow(meanings[i]) << i << QString(meanings[i]);
}

// The pointer rests on the panel's middle, its design width from the left (the last one
// runs on to the window's edge).
void TestWineWindow::panelsShowTheirMeaningUnderThePointer()
{
    QFETCH(int, panel);
    QFETCH(QString, meaning);
    QVERIFY(startWindow(cableFor(Scenario::Phase2Unpowered)));
    // The pointer may still rest where the last row left it, over a panel of the new window:
    // away from the bar first, until no tip shows.
    m_window->moveMouseTo({5, 5});
    const WindowReading before =
        m_window->readUntil([](const WindowReading& r) { return r.toolTips.isEmpty(); }, 10'000);
    QVERIFY(before.toolTips.isEmpty());
    const int widths[] = {50, 90, 65, 42, 50};
    int left = 0;
    for (int i = 0; i < panel; ++i)
        left += widths[i];
    m_window->moveMouseTo({left + widths[panel] / 2, before.client.height() - 10});
    const WindowReading r =
        m_window->readUntil([&](const WindowReading& r) { return r.toolTips.contains(meaning); }, 10'000);
    QCOMPARE(r.toolTips, QStringList{meaning});
}

void TestWineWindow::questionsAreAnsweredInABox_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("--help") << "--help"
                            << QStringList{"Usage: tarvo_k7_power.exe [/? | --version]\n",
                                           "\nKeys in the window:\nAlt+A\tActivate\n",
                                           "Esc\tExit, as Alt+E\n", "Ctrl+Shift+V, or Ctrl + double click",
                                           "tarvo_k7_ctl.exe does the same work: see tarvo_k7_ctl.exe /?."} << 0;
    QTest::newRow("-h") << "-h" << QStringList{"\nKeys in the window:\n"} << 0;
    QTest::newRow("/?") << "/?" << QStringList{"\nKeys in the window:\n"} << 0;
    QTest::newRow("-?") << "-?" << QStringList{"\nKeys in the window:\n"} << 0;
    QTest::newRow("--version") << "--version" << QStringList{"tarvo_k7_power " TARVO_VERSION} << 0;
    QTest::newRow("-V") << "-V" << QStringList{"tarvo_k7_power " TARVO_VERSION} << 0;
    // A mistake: the usage in an error box, and 2.
    QTest::newRow("--frob") << "--frob" << QStringList{"Unknown option '--frob'.\n\nUsage: tarvo_k7_power.exe"} << 2;
    QTest::newRow("/x") << "/x" << QStringList{"Unknown option '/x'.\n\nUsage: tarvo_k7_power.exe"} << 2;
    QTest::newRow("a stray word") << "COM5" << QStringList{"Unexpected argument 'COM5'.\n\nUsage: tarvo_k7_power.exe"}
                                  << 2;
}

// The answer in a box, and no window: the program ends with 0 (2 for a mistake) once the
// box is closed.
void TestWineWindow::questionsAreAnsweredInABox()
{
    QFETCH(QString, argument);
    QFETCH(QStringList, said);
    QFETCH(int, exitCode);
    m_window = std::make_unique<WineWindow>(m_wine);
    QString why;
    QVERIFY2(m_window->start(why, {argument}, "Tarvo_K7_Power"), qPrintable(why));
    const QString text = boxText(m_window->read("Tarvo_K7_Power"));
    for (const QString& words : said)
        QVERIFY2(text.contains(words), qPrintable(text));
    for (const char* linuxWords : {"udev", "Qt", "--trace", "tarvo_k7_ctl(1)"})
        QVERIFY2(!text.contains(linuxWords), qPrintable(text));
    QVERIFY(!m_window->read().valid());  // no window
    m_window->keys("Return");
    QCOMPARE(m_window->waitForEnd(kRunLimitMs), exitCode);
}

void TestWineWindow::helpBoxFitsTheScreen_data()
{
    everyTextFitsWhole_data();  // the same scales
}

// The help box at each scale the suite runs: within the work area of a 1366 x 768 screen at
// 150 % (910 x 472 pixels at 100 %, a 40-pixel task bar off), and its keys a table whose
// keys end before the first tab stop, in the window's font and in the wider one, so that
// the meanings form one column. TARVO_SCREENSHOT_DIR set: its pictures, windows-help-DPI.png.
void TestWineWindow::helpBoxFitsTheScreen()
{
    QFETCH(int, dpi);
    QVERIFY(setDesktopDpi(dpi));
    auto restore = qScopeGuard([this] {
        m_window.reset();
        setDesktopDpi(0);
    });
    m_window = std::make_unique<WineWindow>(m_wine);
    QString why;
    QVERIFY2(m_window->start(why, {"--help"}, "Tarvo_K7_Power"), qPrintable(why));
    const WindowReading box = m_window->read("Tarvo_K7_Power");
    QCOMPARE(box.dpi, dpi);
    const QSize atHundred = box.outer * 96 / dpi;
    QStringList figures{QString("help box at %1 dpi: %2 x %3 px (%4 x %5 at 100 %)")
                            .arg(dpi).arg(box.outer.width()).arg(box.outer.height())
                            .arg(atHundred.width()).arg(atHundred.height())};
    const QList<Measure> keys = parseMeasures(m_window->measure({"keys"}, "Tarvo_K7_Power"));
    QCOMPARE(keys.size(), 2);
    QStringList problems;
    for (const Measure& m : keys) {
        figures << QString("keys, %1 font: widest key %2 px, first tab stop %3 px")
                       .arg(m.font).arg(m.figures.value("key")).arg(m.figures.value("stop"));
        if (m.figures.value("key") == 0 || m.figures.value("key") + dpi / 48 > m.figures.value("stop"))
            problems << figures.last();
    }
    qInfo("%s", qPrintable(figures.join("\n  ")));
    const QString folder = qEnvironmentVariable("TARVO_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(m_window->screenshot(QDir(folder).filePath(QString("windows-help-%1.png").arg(dpi))));
    QVERIFY2(atHundred.width() <= 910 && atHundred.height() <= 472, qPrintable(figures.first()));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    m_window->keys("Return");
    QCOMPARE(m_window->waitForEnd(kRunLimitMs), 0);
}

void TestWineWindow::enterAndEscapeAsInADialog_data()
{
    QTest::addColumn<bool>("activatedBefore");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("commands");  // what the cable hears after the keys
    QTest::addColumn<bool>("windowEnds");

    QTest::newRow("Enter on the port list") << false << QStringList{"Tab", "Tab", "Return"} << "mI mV mA mU m9 mA mU"
                                            << false;
    QTest::newRow("Enter on the guidance text") << false << QStringList{"shift+Tab", "Return"}
                                                << "mI mV mA mU m9 mA mU" << false;
    QTest::newRow("Enter on Exit") << false << QStringList{"Tab", "Return"} << "" << true;
    QTest::newRow("Enter, Activate disabled") << true << QStringList{"Return"} << "" << false;
    QTest::newRow("Escape") << false << QStringList{"Escape"} << "" << true;
    QTest::newRow("Escape, supply on") << true << QStringList{"Escape"} << "m0 mA mU" << true;
}

// Enter presses Activate while it is enabled, or the push button that has the focus; Escape
// closes as Exit does, the supply switched off first.
void TestWineWindow::enterAndEscapeAsInADialog()
{
    QFETCH(bool, activatedBefore);
    QFETCH(QStringList, keys);
    QFETCH(QString, commands);
    QFETCH(bool, windowEnds);
    QVERIFY(startWindow(cableFor(Scenario::Phase2Unpowered)));
    m_window->readUntil([](const WindowReading& r) { return r.byText("&Activate").enabled; }, kRunLimitMs);
    if (activatedBefore)
        QCOMPARE(activateAndWait().panels.value(2), QString(" Power  ON"));
    m_cable->clearRecord();
    for (const QString& step : keys) {
        m_window->keys(step);
        QTest::qWait(400);  // the window takes the keys before the next ones
    }
    const int expected = commands.isEmpty() ? 0 : int(commands.count(' ')) + 1;
    if (windowEnds) {
        QCOMPARE(m_window->waitForEnd(kRunLimitMs), 0);
    } else {
        // With nothing expected, two seconds in which nothing may arrive.
        static_cast<void>(QTest::qWaitFor([&] { return int(m_cable->received().size()) >= expected; },
                                          expected ? kRunLimitMs : 2'000));
        QVERIFY(m_window->running());
    }
    QCOMPARE(commandsOf(m_cable->received()), commands);
}

// Wine's end of the session (wineboot --end-session) asks every window with
// WM_QUERYENDSESSION and then ends it with WM_ENDSESSION, as a log-off does.
void TestWineWindow::sessionEndSwitchesTheSupplyOff()
{
    QVERIFY(startWindow(cableFor(Scenario::Phase2Unpowered)));
    m_window->readUntil([](const WindowReading& r) { return r.byText("&Activate").enabled; }, kRunLimitMs);
    QCOMPARE(activateAndWait().panels.value(2), QString(" Power  ON"));
    m_cable->clearRecord();
    const WineRig::Run end = m_wine.wine().run("wineboot", {"--end-session"}, kRunLimitMs);
    QVERIFY2(end.finished, end.err);
    QVERIFY(m_window->waitForEnd(kRunLimitMs) != -1);
    QCOMPARE(commandsOf(m_cable->received()), QString("m0 mA mU"));
}

// The end of the session arrives while Activate still runs (a cable at 300 baud with a
// phase 1 relay, read again after its pause). Wine, like Windows, ends the process as soon
// as it has answered WM_ENDSESSION: the close check must have switched the supply off by
// then, after Activate's own commands.
void TestWineWindow::sessionEndDuringActivateWaitsForIt()
{
    QVERIFY(startWindow(cableFor(Scenario::Phase1Unpowered), sim::CableTiming::baud300()));
    m_window->readUntil([](const WindowReading& r) { return r.byText("&Activate").enabled; }, kRunLimitMs);
    m_window->click("&Activate");
    QVERIFY(QTest::qWaitFor([&] { return !m_cable->received().empty(); }, kRunLimitMs));
    const WineRig::Run end = m_wine.wine().run("wineboot", {"--end-session"}, kRunLimitMs);
    QVERIFY2(end.finished, end.err);
    const int exitCode = m_window->waitForEnd(kRunLimitMs);
    const QString received = commandsOf(m_cable->received());
    m_window.reset();
    m_wine.wine().restartSession();
    QVERIFY(exitCode != -1);
    QCOMPARE(received, QString("mI mV mA mU m9 mA mU mA mU m0 mA mU"));
    QVERIFY(!m_cable->supplyOn());
}

bool TestWineWindow::setDesktopDpi(int dpi)
{
    const QStringList arguments =
        dpi ? QStringList{"add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                          QString::number(dpi), "/f"}
            : QStringList{"delete", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/f"};
    const WineRig::Run set = m_wine.wine().run("reg", arguments, kRunLimitMs);
    m_wine.wine().restartSession();  // Wine reads the DPI once a session
    return set.finished && (set.exitCode == 0 || !dpi);
}

void TestWineWindow::everyTextFitsWhole_data()
{
    QTest::addColumn<int>("dpi");
    QTest::newRow("96 dpi") << 96;
    QTest::newRow("144 dpi") << 144;
    QTest::newRow("192 dpi") << 192;
}

// A panel's text keeps clear of its right divider by this much at 100 %.
constexpr int kPanelAir = 3;

QStringList TestWineWindow::panelProblems(const QString& when, QStringList& figures)
{
    const WindowReading shown = m_window->read();
    QStringList requests;
    for (int i = 0; i < shown.panels.size(); ++i)
        requests << QString("panel\t%1\t%2").arg(i).arg(shown.panels.at(i));
    const QList<Measure> measures = parseMeasures(m_window->measure(requests));
    QStringList problems;
    if (measures.size() != 2 * shown.panels.size())
        return {when + ": the panels could not be measured"};
    const int air = kPanelAir * shown.dpi / 96;
    for (int i = 0; i < measures.size(); ++i) {
        const Measure& m = measures.at(i);
        const QString text = shown.panels.at(i / 2);
        const int width = m.figures.value("width"), room = m.figures.value("room");
        figures << QString("%1, %2 \"%3\" %4: %5 of %6 px").arg(when, m.kind, text, m.font).arg(width).arg(room);
        // In the window's own font and in the wider one, which stands in for Windows' own.
        if (width + air > room)
            problems << QString("%1, %2 font: \"%3\" needs %4 px and %5 of air, has %6")
                            .arg(when, m.font, text).arg(width).arg(air).arg(room);
    }
    figures << QString("%1: client %2 x %3").arg(when).arg(shown.client.width()).arg(shown.client.height());
    return problems;
}

// Every text of the guidance whole in the box, at each scale the Wine suite runs: no word
// broken, every line within the lines the box shows; the panels' texts clear of their
// dividers. In the window's own font (Wine's stand-in for Tahoma) and, for the guidance
// and the panels, in a font wider than Windows' own Segoe UI at its em.
void TestWineWindow::everyTextFitsWhole()
{
    QFETCH(int, dpi);
    QVERIFY(setDesktopDpi(dpi));
    auto restore = qScopeGuard([this] {
        m_window.reset();
        setDesktopDpi(0);
    });
    QVERIFY(startWindow(cableFor(Scenario::Phase2Unpowered)));
    QCOMPARE(m_window->read().dpi, dpi);
    m_window->readUntil([](const WindowReading& r) { return r.byText("&Activate").enabled; }, kRunLimitMs);

    QStringList problems, figures;
    const std::vector<std::string> texts = window_texts::guidanceTexts("COM1");
    QStringList requests;
    for (const std::string& text : texts)
        requests << "guidance\t" + escapedLineEnds(text);
    const QList<Measure> measures = parseMeasures(m_window->measure(requests));
    QCOMPARE(measures.size(), 2 * int(texts.size()));
    QMap<QString, int> widestLine, widestWord, mostLines, room, rows;
    QMap<QString, QString> longest;
    for (int i = 0; i < measures.size(); ++i) {
        const Measure& m = measures.at(i);
        const QString text = QString::fromLatin1(texts.at(std::size_t(i / 2)));
        room[m.font] = m.figures.value("room");
        rows[m.font] = m.figures.value("rows");
        const int words = m.figures.value("word"), lines = m.figures.value("lines");
        widestLine[m.font] = qMax(widestLine[m.font], m.figures.value("width"));
        widestWord[m.font] = qMax(widestWord[m.font], words);
        if (lines > mostLines[m.font]) {
            mostLines[m.font] = lines;
            longest[m.font] = text;
        }
        if (words > room[m.font])
            problems << QString("%1 font: a word of \"%2\" needs %3 px, the box has %4").arg(m.font, text).arg(words).arg(room[m.font]);
        // The box shows its lines of whatever font it has (checked in the window's own); a
        // text wraps into them in the window's font and in the wider one.
        const int shown = m.font == "window" ? rows[m.font] : window::design::guidanceLines;
        if (lines > shown)
            problems << QString("%1 font: \"%2\" takes %3 lines, the box shows %4").arg(m.font, text).arg(lines).arg(shown);
        if (m.font == "window" && rows[m.font] < window::design::guidanceLines)
            problems << QString("the box shows %1 lines of its font, not %2").arg(rows[m.font]).arg(window::design::guidanceLines);
    }
    for (const QString& font : {QString("window"), QString("windows")})
        figures << QString("guidance, %1 font: widest line %2 px unwrapped, widest word %3 px, box %4 px; most lines %5 "
                           "(\"%6\"), box %7")
                       .arg(font)
                       .arg(widestLine.value(font))
                       .arg(widestWord.value(font))
                       .arg(room.value(font))
                       .arg(mostLines.value(font))
                       .arg(longest.value(font).left(40))
                       .arg(rows.value(font));
    for (const QString& line : m_window->measure({}))
        if (line.startsWith("font "))
            figures << line;

    // Each run has ended before its texts are measured, or they would be the earlier ones.
    problems << panelProblems("before Activate", figures);
    QCOMPARE(activateAndWait().panels.value(2), QString(" Power  ON"));
    problems << panelProblems("after Activate", figures);
    m_cable->clearRecord();
    m_window->click("&Power OFF");
    const WindowReading off = m_window->readUntil(
        [&](const WindowReading& r) { return r.byText("&Activate").enabled && m_cable->received().size() >= 3; },
        kRunLimitMs);
    QVERIFY(off.byText("&Activate").enabled);
    QCOMPARE(commandsOf(m_cable->received()), QString("m0 mA mU"));
    problems << panelProblems("after Power OFF", figures);
    qInfo("%s", qPrintable(QString("at %1 dpi:\n  ").arg(dpi) + figures.join("\n  ")));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
}

// The pictures of the README, when asked for (scripts/screenshots): the window with its
// expert controls after Activate, at 100 % and, in a prefix set to 192 dpi, at 200 %.
void TestWineWindow::screenshots()
{
    const QString folder = qEnvironmentVariable("TARVO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("TARVO_SCREENSHOT_DIR not set: no pictures asked for");
    struct Shot {
        int dpi;
        QString file;
    };
    for (const Shot& shot : {Shot{96, "windows-window.png"}, Shot{192, "windows-window-2x.png"}}) {
        const WineRig::Run set = m_wine.wine().run(
            "reg", {"add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                    QString::number(shot.dpi), "/f"},
            kRunLimitMs);
        QVERIFY2(set.finished && set.exitCode == 0, set.err);
        m_wine.wine().restartSession();  // Wine reads the DPI once a session
        QVERIFY(startWindow(cableFor(Scenario::Phase2Unpowered)));
        QCOMPARE(m_window->read().dpi, shot.dpi);
        m_window->readUntil([](const WindowReading& r) { return r.byText("&Activate").enabled; }, kRunLimitMs);
        activateAndWait();
        m_window->keys("ctrl+shift+v");
        const WindowReading r =
            m_window->readUntil([](const WindowReading& r) { return r.byText("PS on pin 9").visible; }, kRunLimitMs);
        // The expert controls' width, or more where the status panels' texts need it.
        QVERIFY2(r.outer.width() >= 431 * shot.dpi / 96, qPrintable(QString::number(r.outer.width())));
        QTest::qWait(500);
        QVERIFY(m_window->screenshot(QDir(folder).filePath(shot.file)));
        m_window.reset();
    }
    m_wine.wine().run("reg", {"delete", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/f"}, kRunLimitMs);
    m_wine.wine().restartSession();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString why;
    const std::unique_ptr<WineCable> wine = WineWindow::cableOnDisplay(why);
    if (!wine) {
        std::fprintf(stderr, "FAIL: the Windows window cannot be run: %s\n", qPrintable(why));
        return 1;
    }
    TestWineWindow suite(*wine);
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_wine_window.moc"
