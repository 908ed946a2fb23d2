// The main window at start-up and its layout against the window's description. The state
// rules themselves are the model's tables (test_window_model).
#include "ClickedLine.h"
#include "RecordingPrompter.h"
#include "MainWindow.h"
#include "WindowControls.h"

#include "toolkit/PanelStatusBar.h"

#include <QToolTip>
#include <QtTest>

// Builds a fresh MainWindow in each test and compares it with values written out here: what is
// enabled and hidden at the start, positions and texts, the order of the Tab key, and the tool
// tips of the status bar. WindowControls gives access to the child widgets, so the tests read them
// directly. Only the tool tip test shows the window; the others inspect it unshown, which decides
// how visibility can be asked for.
class WindowStateTest : public QObject {
    Q_OBJECT
private slots:
    void startUpState();
    void windowLayoutAndTexts();
    void tabSequence();
    void panelsExplainThemselvesUnderTheMouse_data();
    void panelsExplainThemselvesUnderTheMouse();
};

void WindowStateTest::startUpState()
{
    // Declared before the window, so it exists while the window is built and until after it is
    // destroyed. Its lists are checked last, to prove that start-up raised no box.
    RecordingPrompter prompter;
    MainWindow window;
    const WindowControls ui(window);
    QVERIFY(ui.activateButton->isEnabled());
    QVERIFY(!ui.powerOffButton->isEnabled());
    // These four start with a blank and three dashes; the identity panel is the exception and
    // starts empty.
    for (StatusPanel panel : {portPanel, linkPanel, powerPanel, voltagePanel})
        QCOMPARE(panelTextOf(window, panel), QStringLiteral(" ---"));
    QCOMPARE(panelTextOf(window, identityPanel), QString());
    // The casts give the list a single element type, which the loop needs because the controls are
    // of different classes.
    for (QWidget* expert : {static_cast<QWidget*>(ui.supplyChoices), static_cast<QWidget*>(ui.resetButton),
                            static_cast<QWidget*>(ui.storeDefaultButton)}) {
        // isHidden() asks whether the control itself was hidden. isVisible() would be false for
        // each control here, since the window is not shown.
        QVERIFY(expert->isHidden());
        QVERIFY(!expert->isEnabled());
    }
    QCOMPARE(ui.supplyChoices->selectedIndex(), -1);
    QVERIFY(!window.model().state().detected);
    QVERIFY(lastClickedLine(window.model().state()).isEmpty());
    QVERIFY(!window.model().state().busy);
    // The timer has its interval of one second from the start but does not run yet.
    QVERIFY(!ui.portRefreshTimer->isActive());
    QCOMPARE(ui.portRefreshTimer->interval(), 1000);
    QCOMPARE(ui.guidanceText->exactText(), QStringLiteral("Please select the TARVO K7 USB cable..."));
    QVERIFY(prompter.messages.isEmpty() && prompter.errors.isEmpty());
}

void WindowStateTest::windowLayoutAndTexts()
{
    MainWindow window;
    const WindowControls ui(window);
    QCOMPARE(window.windowTitle(), QStringLiteral("USB <> Tarvo Rv60, rev 1.01"));
    QCOMPARE(window.size(), QSize(380, 265));
    // Equal limits mean that the user cannot resize the window.
    QCOMPARE(window.minimumSize(), window.maximumSize());

    // The hint is compared for each row, so an empty one demands that there is no tool tip. The
    // text is compared for push buttons only; the label and the group title are checked after the
    // loop.
    struct Expected {
        QWidget* control;
        QRect geometry;
        QString text;
        QString hint;
    };
    const QList<Expected> controls = {
        {ui.portListLabel, {56, 8, 97, 13}, "Available COM port :", ""},
        {ui.portList, {48, 26, 265, 73}, "", ""},
        {ui.guidanceText, {40, 104, 281, 49}, "", ""},
        {ui.activateButton, {140, 160, 73, 25}, "&Activate", "Refresh the screen"},
        {ui.resetButton, {38, 200, 75, 25}, "&Reset", "Perform a small shortcircuit on power supply to reset"},
        {ui.powerOffButton, {140, 200, 73, 25}, "&Power OFF", ""},
        {ui.exitButton, {234, 200, 73, 25}, "&Exit", ""},
        {ui.storeDefaultButton, {329, 200, 75, 25}, "&Store Default",
         "Store current power supply setting in EEPROM as default at power up"},
        {ui.supplyChoices, {330, 5, 71, 175}, "", "Activate power supply"},
        {ui.statusBar, {0, 246, 380, 19}, "", ""},
    };
    for (const Expected& expected : controls) {
        if (expected.control == ui.portListLabel || expected.control == ui.storeDefaultButton) {
            // Only as wide as its text needs, at least the design width.
            QCOMPARE(expected.control->pos(), expected.geometry.topLeft());
            // The text's width depends on the font, so only the position and a lower limit are
            // fixed.
            QVERIFY(expected.control->width() >= expected.geometry.width());
        } else if (expected.control == ui.guidanceText) {
            // Taller than designed, for four lines of the stand-in font, but clear of Activate.
            QCOMPARE(expected.control->pos(), expected.geometry.topLeft());
            QCOMPARE(expected.control->width(), expected.geometry.width());
            QVERIFY(expected.control->height() >= expected.geometry.height());
            // bottom() is the last row inside the text: as designed 104 + 49 - 1 = 152. Activate
            // starts at 160, so the text may grow down to row 159.
            QVERIFY(expected.control->geometry().bottom() < ui.activateButton->y());
        } else {
            QCOMPARE(expected.control->geometry(), expected.geometry);
        }
        QCOMPARE(expected.control->toolTip(), expected.hint);
        if (auto* button = qobject_cast<QPushButton*>(expected.control))
            QCOMPARE(button->text(), expected.text);
    }
    QCOMPARE(ui.portListLabel->text(), QStringLiteral("Available COM port :"));
    QCOMPARE(ui.supplyChoices->title(), QStringLiteral("PS on pin 9"));
    const QStringList captions = {"Stop", "4.5V", "5.2V", "5.5V", "8V", "10.4V"};
    QCOMPARE(ui.supplyChoices->itemCount(), captions.size());
    for (int i = 0; i < captions.size(); ++i) {
        QCOMPARE(ui.supplyChoices->button(i)->text(), captions.at(i));
        // Indented by ten pixels at creation, right edge kept inside the group.
        QCOMPARE(ui.supplyChoices->button(i)->x(), 14);
        // right() is the last column inside the button. The group is 71 wide and keeps 2 pixels
        // free, so that column is 68; starting at 14, each option is 55 wide.
        QCOMPARE(ui.supplyChoices->button(i)->geometry().right(), 71 - 2 - 1);
    }

    const QList<int> widths = {50, 90, 65, 42};
    int left = 0;
    // The panel numbers index the widths, so portPanel must be 0 and the others must follow
    // without a gap. The left edges come out as 0, 50, 140 and 205.
    for (int panel = portPanel; panel <= voltagePanel; ++panel) {
        QCOMPARE(ui.statusBar->panel(panel)->x(), left);
        QCOMPARE(ui.statusBar->panel(panel)->width(), widths.at(panel));
        left += widths.at(panel);
    }
    // 50 + 90 + 65 + 42 = 247; the identity panel takes the remaining 133 pixels.
    QCOMPARE(ui.statusBar->panel(identityPanel)->x(), 247);
    QCOMPARE(ui.statusBar->panel(identityPanel)->width(), 380 - 247);
    QCOMPARE(ui.statusBar->panel(voltagePanel)->objectName(), QStringLiteral("voltagePanel"));
}

void WindowStateTest::tabSequence()
{
    MainWindow window;
    const WindowControls ui(window);
    ui.supplyChoices->show();
    ui.resetButton->show();
    ui.storeDefaultButton->show();
    // Starts with Store Default because the walk below starts there.
    const QList<QWidget*> expected = {ui.storeDefaultButton, ui.activateButton, ui.resetButton, ui.exitButton,
                                      ui.supplyChoices,   ui.portList,     ui.powerOffButton, ui.guidanceText};
    // Walk the focus chain once round; the group's options stand for the group.
    QList<QWidget*> sequence;
    // Qt's focus chain is a ring, so the walk ends when it meets its first widget again.
    QWidget* current = ui.storeDefaultButton;
    do {
        // An option button is replaced by its group, and the check against the last entry folds
        // neighbouring options into one stop. Options separated by another control would list the
        // group twice and fail the comparison.
        QWidget* stop = current->parentWidget() == ui.supplyChoices ? ui.supplyChoices : current;
        if ((current->focusPolicy() & Qt::TabFocus) && (sequence.isEmpty() || sequence.last() != stop))
            sequence.append(stop);
        current = current->nextInFocusChain();
    } while (current != ui.storeDefaultButton);
    QCOMPARE(sequence, expected);
}

void WindowStateTest::panelsExplainThemselvesUnderTheMouse_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<QString>("tip");
    // Panels from the left: 50, 90, 65 and 42 pixels wide, the last one to the right end.
    QTest::newRow("port") << 10 << "Serial port";
    // The link panel covers 50 to 139 and the supply panel 140 to 204, so 60 and 150 lie inside
    // them.
    QTest::newRow("link") << 60 << "Link to the relay";
    QTest::newRow("supply") << 150 << "Cable supply";
    // 205 is the first pixel of the voltage panel; an edge wrongly counted to its left neighbour
    // would give "Cable supply".
    QTest::newRow("voltage, left edge") << 205 << "Voltage on pin 9";
    QTest::newRow("identity, right end") << 370 << "Cable identity";
}

// The same words a screen reader gives as each panel's description.
void WindowStateTest::panelsExplainThemselvesUnderTheMouse()
{
    QFETCH(int, x);
    QFETCH(QString, tip);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PanelStatusBar* bar = window.findChild<PanelStatusBar*>();
    QVERIFY(bar);
    const QPoint at(x, bar->height() / 2);
    // The event is sent straight to the bar, so the test needs neither a real pointer nor the
    // usual delay. It carries the place twice, within the bar and on the screen.
    QHelpEvent rest(QEvent::ToolTip, at, bar->mapToGlobal(at));
    QApplication::sendEvent(bar, &rest);
    QTRY_COMPARE(QToolTip::text(), tip);
    // The tool tip belongs to the application and not to this window, so it is dismissed before
    // the next row.
    QToolTip::hideText();
}

// Widgets need a QApplication, which this form of main creates.
QTEST_MAIN(WindowStateTest)
#include "tst_window_state.moc"
