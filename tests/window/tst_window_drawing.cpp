// The portable drawing, the expert reveal, the focus rule and the refresh's timing against
// a small recording window: what each asks of a window's controls, call by call. The real
// windows' suites (test_window_display, test_window_state, test_wine_window) show the same
// on Qt's widgets and on Win32's controls.
#include "ExpertReveal.h"
#include "PortRefreshTiming.h"
#include "WindowDrawing.h"

#include <QtTest>

#include <functional>
#include <map>
#include <optional>

using namespace window;
using Control = design::Control;

// Drives the drawing with hand-made window models over a recorder that stands in for the real
// controls, and compares what the recorder holds and which calls reached it. A typical test draws
// once, clears the call log, changes either the model or the recorder, draws again and reads the
// log. State assertions show that the controls end up right; log assertions show that nothing was
// touched needlessly and that steps came in the required order. Rows from each _data function feed
// the test of the same name, and the controls need a metatype to travel in those rows.
Q_DECLARE_METATYPE(design::Control)

namespace {
// The controls as plain values, and every call that changed one, in order.
class RecordingSurface final : public ControlSurface {
public:
    std::map<Control, std::string> texts;
    std::map<int, std::string> panels;
    std::vector<std::string> portLines;
    // Only these two controls have a selection, and -1 means none. selectedItem reads with at(),
    // so asking for another control's selection throws unless one was set before.
    std::map<Control, int> selected = {{Control::portList, -1}, {Control::supplyGroup, -1}};
    std::map<Control, bool> enabled;
    std::map<Control, bool> visible;
    struct Focus {
        Control control;
        int item;
        FocusWay way;
    };
    std::optional<Focus> focus;
    int outerWidth = design::clientWidth + 8;
    bool busy = false;
    bool timerRunning = false;
    int timerInterval = 0;
    // The log is not complete: the text, selection, visibility, focus and width setters write to
    // it at each call, setEnabled and setRefreshTimer only on a change, and setBusyCursor not at
    // all. An empty log must be read with that in mind.
    QStringList calls;  // the changes, as "setEnabled activate 0"

    // Starts as a window before its first draw: all controls enabled, the expert ones hidden.
    // Filling both maps from the design's table also lets the tests read them with at() without an
    // exception for any control listed there.
    RecordingSurface()
    {
        for (const design::ControlDesign& designed : design::controls) {
            enabled[designed.control] = true;
            visible[designed.control] = !designed.expert;
        }
    }

    std::string text(Control control) const override { return texts.count(control) ? texts.at(control) : std::string(); }
    // Logged even when the text is the same as before, so a draw that rewrites an unchanged text
    // fails the steady-window test.
    void setText(Control control, const std::string& text) override
    {
        texts[control] = text;
        note("setText", control);
    }
    std::string panelText(design::StatusPanel panel) const override
    {
        return panels.count(panel) ? panels.at(panel) : std::string();
    }
    void setPanelText(design::StatusPanel panel, const std::string& text) override
    {
        panels[panel] = text;
        calls << QStringLiteral("setPanelText %1").arg(int(panel));
    }
    std::vector<std::string> lines(Control) const override { return portLines; }
    // There is one list, so the control is used only for the log. Clearing the selection here
    // forces a draw to set the lines first and the selected line after them.
    void setLines(Control list, const std::vector<std::string>& lines) override
    {
        portLines = lines;
        selected[Control::portList] = -1;  // new lines come without a selection
        note("setLines", list);
    }
    int selectedItem(Control control) const override { return selected.at(control); }
    void setSelectedItem(Control control, int item) override
    {
        selected[control] = item;
        note("setSelectedItem", control, item);
    }
    void setEnabled(Control control, bool on) override
    {
        // Only a real change is logged, so a draw may repeat the current state freely. Disabling
        // Reset twice gives one entry ending in 0.
        if (enabled[control] != on)
            note("setEnabled", control, on);
        enabled[control] = on;
    }
    void setVisible(Control control, bool on) override
    {
        // Unlike enabling, showing is logged each time, which is how a second reveal of controls
        // already visible would be noticed.
        visible[control] = on;
        note("setVisible", control, on);
    }
    void giveFocus(Control control, int item, FocusWay way) override
    {
        focus = Focus{control, item, way};
        // The way becomes part of the logged text, but both forms begin with "giveFocus ", so
        // callsOf("giveFocus") finds either.
        note(way == FocusWay::keyboard ? "giveFocus by keyboard" : "giveFocus", control, item);
    }
    bool hasFocus(Control control) const override { return focus && focus->control == control; }
    void widenTo(int width) override
    {
        // The width can only grow: a request narrower than the present width leaves it alone but
        // is still logged.
        outerWidth = std::max(outerWidth, width);
        calls << QStringLiteral("widenTo %1").arg(width);
    }
    void setBusyCursor(bool on) override { busy = on; }
    void setRefreshTimer(bool running, int intervalMs) override
    {
        // Logs a start, a stop, or a new interval while running. From the initial stopped state,
        // (false, 1000) logs nothing, (true, 1000) logs a start, and the same again logs nothing.
        if (running != timerRunning || (running && intervalMs != timerInterval))
            calls << QStringLiteral("setRefreshTimer %1 %2").arg(int(running)).arg(intervalMs);
        timerRunning = running;
        timerInterval = intervalMs;
    }

    // The changes among `calls` of one kind ("setText"), in order.
    QStringList callsOf(const QString& kind) const
    {
        QStringList found;
        // The space after the kind makes the whole first word match, so one kind cannot pick up
        // another that merely begins with the same letters.
        for (const QString& call : calls)
            if (call.startsWith(kind + QLatin1Char(' ')))
                found << call;
        return found;
    }

private:
    // The default -2 means that the call has no value to log. It cannot be -1, which is a real
    // value here: no line selected, or no particular item focused.
    void note(const char* what, Control control, int value = -2)
    {
        QString call = QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(int(control));
        if (value != -2)
            call += QStringLiteral(" %1").arg(value);
        calls << call;
    }
};

// Builds the text a test expects in the form that RecordingSurface::note writes. The two must
// change together, the -2 default included, or comparisons fail although the drawing is right.
QString call(const char* what, Control control, int value = -2)
{
    QString text = QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(int(control));
    return value == -2 ? text : text + QStringLiteral(" %1").arg(value);
}

// Two ports listed, the second chosen and its cable detected.
ShownWindow twoPortsShown()
{
    ShownWindow shown;
    shown.portLines = {"Select COM Port...", "ttyUSB0 on bus USB", "ttyUSB1 TARVO K7"};
    // Lines count from 0 with the placeholder as the first, so 2 is ttyUSB1, the port the panels
    // below describe.
    shown.selectedLine = 2;
    shown.portPanel = " ttyUSB1";
    shown.linkPanel = "  Connected";
    shown.powerPanel = " Power  ON";
    shown.voltagePanel = " 10.4V";
    shown.identityPanel = " USBRV60 V1.02 detected.";
    shown.guidance = "The relay is powered.";
    shown.activateEnabled = true;
    shown.supplyChoicesEnabled = true;
    shown.resetEnabled = true;
    shown.powerOffEnabled = true;
    shown.supplyChecked = 5;
    shown.portRefreshRunning = true;
    return shown;
}

// The order counts: the reveal test compares the logged setVisible calls with this list one by
// one.
const std::vector<Control> expertControls = {Control::storeDefault, Control::reset, Control::supplyGroup};
}  // namespace

// Each test builds its own surface and drawing, so no state passes from one test or row to the
// next.
class WindowDrawingTest : public QObject {
    Q_OBJECT
private slots:
    void drawsWhatTheModelShows();
    void drawsAgainOnlyWhereAControlShowsOther_data();
    void drawsAgainOnlyWhereAControlShowsOther();
    void expertControlsShowOnceAndWidenTheWindow();
    void keyboardRevealFocusesTheCheckedOrFirstOption_data();
    void keyboardRevealFocusesTheCheckedOrFirstOption();
    void aDisablingControlHandsTheFocusToTheGuidance_data();
    void aDisablingControlHandsTheFocusToTheGuidance();
    void refreshRunsOnceASecondAsTheModelSays_data();
    void refreshRunsOnceASecondAsTheModelSays();
};

void WindowDrawingTest::drawsWhatTheModelShows()
{
    RecordingSurface surface;
    WindowDrawing drawing(surface);
    const ShownWindow shown = twoPortsShown();
    drawing.draw(shown);

    QCOMPARE(surface.portLines, shown.portLines);
    QCOMPARE(surface.selected.at(Control::portList), 2);
    QCOMPARE(surface.selected.at(Control::supplyGroup), 5);
    QCOMPARE(surface.panels.at(design::portPanel), shown.portPanel);
    QCOMPARE(surface.panels.at(design::linkPanel), shown.linkPanel);
    QCOMPARE(surface.panels.at(design::powerPanel), shown.powerPanel);
    QCOMPARE(surface.panels.at(design::voltagePanel), shown.voltagePanel);
    QCOMPARE(surface.panels.at(design::identityPanel), shown.identityPanel);
    QCOMPARE(surface.text(Control::guidance), shown.guidance);
    QVERIFY(surface.enabled.at(Control::activate) && surface.enabled.at(Control::powerOff));
    QVERIFY(surface.enabled.at(Control::supplyGroup) && surface.enabled.at(Control::reset));
    // The recorder starts with all controls enabled, so the two checks above would hold without
    // any call. This one shows that a draw really disables: twoPortsShown leaves Store Default's
    // flag at its default.
    QVERIFY(!surface.enabled.at(Control::storeDefault));
    for (Control expert : expertControls)
        QVERIFY(!surface.visible.at(expert));  // not revealed
    QVERIFY(surface.timerRunning);
    QVERIFY(!surface.busy);

    // Only the cursor differs from the model just drawn. It is checked as state because the
    // recorder does not log it.
    ShownWindow busy = shown;
    busy.busyCursor = true;
    drawing.draw(busy);
    QVERIFY(surface.busy);
}

void WindowDrawingTest::drawsAgainOnlyWhereAControlShowsOther_data()
{
    QTest::addColumn<std::function<void(RecordingSurface&)>>("userOrOther");
    QTest::addColumn<QStringList>("drawnAgain");
    using Change = std::function<void(RecordingSurface&)>;
    // Change wraps each lambda because a row's value must have exactly the type its column was
    // declared with.
    QTest::newRow("nothing changed") << Change([](RecordingSurface&) {}) << QStringList();
    QTest::newRow("the user picked another line")
        << Change([](RecordingSurface& s) { s.selected[Control::portList] = 1; })
        << QStringList{call("setSelectedItem", Control::portList, 2)};
    QTest::newRow("the user clicked an option the model turned away")
        << Change([](RecordingSurface& s) { s.selected[Control::supplyGroup] = 1; })
        << QStringList{call("setSelectedItem", Control::supplyGroup, 5)};
    QTest::newRow("the guidance shows another text")
        << Change([](RecordingSurface& s) { s.texts[Control::guidance] = "(another)"; })
        << QStringList{call("setText", Control::guidance)};
    QTest::newRow("a panel shows another text")
        << Change([](RecordingSurface& s) { s.panels[design::linkPanel] = " NOT Connected"; })
        << QStringList{QStringLiteral("setPanelText %1").arg(int(design::linkPanel))};
    // Two of the three lines remain, yet the selection still reads 2, as the model wants. Setting
    // the lines resets it to -1, so the drawing must look at the selection after that; a
    // comparison made earlier would find nothing to do and leave the list without a choice.
    QTest::newRow("the list shows other lines: the selection follows them")
        << Change([](RecordingSurface& s) { s.portLines.pop_back(); })
        << QStringList{call("setLines", Control::portList), call("setSelectedItem", Control::portList, 2)};
}

// A steady window is not drawn again (a list rebuilt every second would lose its scroll
// position, a screen reader would repeat the panels); a control that shows other than the
// model, whoever changed it, is.
void WindowDrawingTest::drawsAgainOnlyWhereAControlShowsOther()
{
    QFETCH(std::function<void(RecordingSurface&)>, userOrOther);
    QFETCH(QStringList, drawnAgain);
    RecordingSurface surface;
    WindowDrawing drawing(surface);
    drawing.draw(twoPortsShown());
    surface.calls.clear();

    // The change is written straight into the recorder's fields, past its setters, so it leaves no
    // entry of its own. The model drawn next equals the first one, so whatever is logged comes
    // from what the surface shows.
    userOrOther(surface);
    drawing.draw(twoPortsShown());
    QCOMPARE(surface.calls, drawnAgain);
}

// Revealed by the model, the supply group, Reset and Store Default show, and the window
// widens to the design's width for them, once; they stay when drawn again.
void WindowDrawingTest::expertControlsShowOnceAndWidenTheWindow()
{
    RecordingSurface surface;
    WindowDrawing drawing(surface);
    ShownWindow shown = twoPortsShown();
    drawing.draw(shown);
    // Controls that are already hidden must not be hidden again: even setVisible with 0 would be
    // logged here.
    QVERIFY(surface.callsOf("setVisible").isEmpty());
    QVERIFY(surface.callsOf("widenTo").isEmpty());

    shown.expertVisible = true;
    drawing.draw(shown);
    QStringList expected;
    for (Control expert : expertControls)
        expected << call("setVisible", expert, 1);
    QCOMPARE(surface.callsOf("setVisible"), expected);
    QCOMPARE(surface.callsOf("widenTo"), QStringList{QStringLiteral("widenTo %1").arg(design::expertOuterWidth)});
    // Holds only while the design's expert width is at least the recorder's starting width, since
    // widenTo keeps the larger of the two.
    QCOMPARE(surface.outerWidth, design::expertOuterWidth);
    for (Control expert : expertControls)
        QVERIFY(surface.visible.at(expert));

    surface.calls.clear();
    drawing.draw(shown);
    // A draw with a real change, another option checked, must not repeat the reveal either.
    shown.supplyChecked = 2;
    drawing.draw(shown);
    QVERIFY(surface.callsOf("setVisible").isEmpty());
    QVERIFY(surface.callsOf("widenTo").isEmpty());
    // Drawing the reveal does not move the focus by itself; the keyboard's case goes through
    // focusIntoSupplyChoices, a separate call.
    QVERIFY(!surface.focus);  // the mouse's reveal leaves the focus where it was
}

void WindowDrawingTest::keyboardRevealFocusesTheCheckedOrFirstOption_data()
{
    QTest::addColumn<int>("checked");
    QTest::addColumn<int>("focused");
    // Options count from 0, so the last one is the count less one.
    const int highest = design::supplyOptionCount - 1;
    QTest::newRow("none checked: the first") << -1 << 0;
    QTest::newRow("Stop checked") << 0 << 0;
    QTest::newRow("a middle one checked") << 2 << 2;
    QTest::newRow("the highest checked") << highest << highest;
}

// From the keyboard the focus goes into the supply group, as a dialog moves it, on the
// checked option: the arrows that follow step from the supply set now.
void WindowDrawingTest::keyboardRevealFocusesTheCheckedOrFirstOption()
{
    QFETCH(int, checked);
    QFETCH(int, focused);
    RecordingSurface surface;
    WindowDrawing drawing(surface);
    ShownWindow shown = twoPortsShown();
    shown.supplyChecked = checked;
    shown.expertVisible = true;
    // This draw has to come first: focusIntoSupplyChoices gets only the surface, so it can learn
    // the checked option only from there. Without the draw the group would still read -1, and the
    // row with 2 checked would give 0.
    drawing.draw(shown);
    surface.focus = RecordingSurface::Focus{Control::portList, -1, FocusWay::keyboard};

    focusIntoSupplyChoices(surface);
    QVERIFY(surface.focus);
    QCOMPARE(surface.focus->control, Control::supplyGroup);
    QCOMPARE(surface.focus->item, focused);
    QVERIFY(surface.focus->way == FocusWay::keyboard);
}

void WindowDrawingTest::aDisablingControlHandsTheFocusToTheGuidance_data()
{
    QTest::addColumn<Control>("focused");
    // A pointer to member lets each row name the model flag that goes false. In the last two rows
    // that flag belongs to a control other than the focused one.
    QTest::addColumn<bool ShownWindow::*>("disabled");
    QTest::addColumn<Control>("focusAfter");
    QTest::newRow("Activate that disables itself") << Control::activate << &ShownWindow::activateEnabled
                                                   << Control::guidance;
    QTest::newRow("Power OFF that disables itself")
        << Control::powerOff << &ShownWindow::powerOffEnabled << Control::guidance;
    QTest::newRow("a supply option as the group disables")
        << Control::supplyGroup << &ShownWindow::supplyChoicesEnabled << Control::guidance;
    QTest::newRow("Reset that disables itself") << Control::reset << &ShownWindow::resetEnabled << Control::guidance;
    QTest::newRow("Exit, while Activate disables") << Control::exit << &ShownWindow::activateEnabled << Control::exit;
    QTest::newRow("the port list, while Power OFF disables")
        << Control::portList << &ShownWindow::powerOffEnabled << Control::portList;
}

// The focus leaves a control before it is disabled, for the read-only guidance text, by the
// program's way (no text selected there); a control that keeps its enabling, or another
// control's disabling, leaves the focus where it is.
void WindowDrawingTest::aDisablingControlHandsTheFocusToTheGuidance()
{
    QFETCH(Control, focused);
    QFETCH(bool ShownWindow::*, disabled);
    QFETCH(Control, focusAfter);
    RecordingSurface surface;
    WindowDrawing drawing(surface);
    ShownWindow shown = twoPortsShown();
    // Two rows put the focus on expert controls, Reset and the supply group, which must be showing
    // for that.
    shown.expertVisible = true;
    drawing.draw(shown);
    surface.focus = RecordingSurface::Focus{focused, -1, FocusWay::keyboard};
    drawing.draw(shown);
    QCOMPARE(surface.focus->control, focused);  // all stay enabled

    surface.calls.clear();
    shown.*disabled = false;
    drawing.draw(shown);
    QCOMPARE(surface.focus->control, focusAfter);
    if (focusAfter == Control::guidance) {
        QVERIFY(surface.focus->way == FocusWay::program);
        // The order is the point: the focus moves while its control is still enabled, then the
        // control is disabled. Only the first two entries are compared, so other calls may follow.
        const QStringList moved{call("giveFocus", Control::guidance, -1), call("setEnabled", focused, 0)};
        QCOMPARE(surface.calls.mid(0, 2), moved);
    } else {
        QVERIFY(surface.callsOf("giveFocus").isEmpty());
    }
}

void WindowDrawingTest::refreshRunsOnceASecondAsTheModelSays_data()
{
    // The timer should run exactly when ports are listed and Activate is not running.
    QTest::addColumn<bool>("portsListed");
    QTest::addColumn<bool>("activateRunning");
    QTest::addColumn<bool>("running");
    QTest::newRow("before the first listing") << false << false << false;
    QTest::newRow("ports listed") << true << false << true;
    QTest::newRow("paused for Activate's run") << true << true << false;
}

// The timer runs at 1000 ms where the model runs the refresh, and is started and stopped
// only when that changes, so that a running timer keeps its rhythm.
void WindowDrawingTest::refreshRunsOnceASecondAsTheModelSays()
{
    QFETCH(bool, portsListed);
    QFETCH(bool, activateRunning);
    QFETCH(bool, running);
    WindowState state;
    state.portsListed = portsListed;
    state.activateRunning = activateRunning;
    RecordingSurface surface;
    WindowDrawing drawing(surface);

    // Passing through showState tests the model's rule and the drawing together.
    drawing.draw(showState(state));
    QCOMPARE(surface.timerRunning, running);
    if (running)
        QCOMPARE(surface.timerInterval, 1000);
    QCOMPARE(portRefreshIntervalMs, 1000);

    // The other way and back.
    WindowState other = state;
    other.portsListed = true;
    // Reusing the expected result flips it. With a running timer, Activate now runs and pauses it;
    // with a stopped one, ports are listed and Activate is idle, so it starts.
    other.activateRunning = running;
    surface.calls.clear();
    drawing.draw(showState(other));
    QCOMPARE(surface.timerRunning, !running);
    drawing.draw(showState(state));
    QCOMPARE(surface.timerRunning, running);
    const QString on = QStringLiteral("setRefreshTimer 1 1000"), off = QStringLiteral("setRefreshTimer 0 1000");
    // Exactly two entries may appear, one for each flip, and a stop carries the interval too. The
    // parentheses around the lists keep their commas from splitting the macro's arguments.
    QCOMPARE(surface.callsOf("setRefreshTimer"), running ? (QStringList{off, on}) : (QStringList{on, off}));
}

// No application object is created: the recorder holds plain values and its timer never fires, so
// neither widgets nor an event loop are needed.
QTEST_APPLESS_MAIN(WindowDrawingTest)
#include "tst_window_drawing.moc"
