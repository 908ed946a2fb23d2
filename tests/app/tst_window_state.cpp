// The main window at start-up and the window state rules.
#include "RecordingPrompter.h"
#include "MainWindow.h"

#include <QtTest>

namespace {
const QString placeholder = QStringLiteral("Select COM Port...");
const QString cableEntry = QStringLiteral("ttyUSB0 TARVO K7 on bus USB");

// Everything the state rules may change, in one comparable text.
QString describe(MainWindow& form)
{
    QStringList parts;
    parts << QString("radio=%1/%2").arg(int(form.supplyChoices->isEnabled())).arg(form.supplyChoices->selectedIndex())
          << QString("default=%1").arg(int(form.storeDefaultButton->isEnabled()))
          << QString("reset=%1").arg(int(form.resetButton->isEnabled()))
          << QString("activate=%1").arg(int(form.activateButton->isEnabled()))
          << QString("timer=%1").arg(int(form.portRefreshTimer->isActive()))
          << QString("detected=%1").arg(int(form.cableDetected))
          << QString("updating=%1").arg(int(form.updatingSupplyChoice))
          << QString("poweroff=%1").arg(int(form.powerOffButton->isEnabled()));
    for (int panel = PortPanel; panel <= IdentityPanel; ++panel)
        parts << QString("panel%1='%2'").arg(panel).arg(form.panelText(StatusPanel(panel)));
    return parts.join(' ');
}
}  // namespace

class WindowStateTest : public QObject {
    Q_OBJECT
private slots:
    void startUpState();
    void windowLayoutAndTexts();
    void tabSequence();
    void stateRules_data();
    void stateRules();
};

void WindowStateTest::startUpState()
{
    RecordingPrompter prompter;
    MainWindow form;
    QVERIFY(form.activateButton->isEnabled());
    QVERIFY(!form.powerOffButton->isEnabled());
    for (StatusPanel panel : {PortPanel, LinkPanel, PowerPanel, VoltagePanel})
        QCOMPARE(form.panelText(panel), QStringLiteral(" ---"));
    QCOMPARE(form.panelText(IdentityPanel), QString());
    for (QWidget* expert : {static_cast<QWidget*>(form.supplyChoices), static_cast<QWidget*>(form.resetButton),
                            static_cast<QWidget*>(form.storeDefaultButton)}) {
        QVERIFY(expert->isHidden());
        QVERIFY(!expert->isEnabled());
    }
    QCOMPARE(form.supplyChoices->selectedIndex(), -1);
    QCOMPARE(form.cableDetected, 0);
    QCOMPARE(form.updatingSupplyChoice, 0);
    QVERIFY(form.lastPortEntry.isEmpty());
    QVERIFY(form.isIdle());
    QVERIFY(!form.portRefreshTimer->isActive());
    QCOMPARE(form.portRefreshTimer->interval(), 1000);
    QCOMPARE(form.guidanceText->Text(), QStringLiteral("Please select the TARVO K7 USB cable..."));
    QVERIFY(prompter.messages.isEmpty() && prompter.errors.isEmpty());
}

void WindowStateTest::windowLayoutAndTexts()
{
    MainWindow form;
    QCOMPARE(form.windowTitle(), QStringLiteral("USB <> Tarvo Rv60, rev 1.01"));
    QCOMPARE(form.size(), QSize(380, 265));
    QCOMPARE(form.minimumSize(), form.maximumSize());

    struct Expected {
        QWidget* control;
        QRect geometry;
        QString text;
        QString hint;
    };
    const QList<Expected> controls = {
        {form.portListLabel, {56, 8, 97, 13}, "Available COM port :", ""},
        {form.portList, {48, 26, 265, 73}, "", ""},
        {form.guidanceText, {40, 104, 281, 49}, "", ""},
        {form.activateButton, {140, 160, 73, 25}, "&Activate", "Refresh the screen"},
        {form.resetButton, {38, 200, 75, 25}, "&Reset", "Perform a small shortcircuit on power supply to reset"},
        {form.powerOffButton, {140, 200, 73, 25}, "&Power OFF", ""},
        {form.exitButton, {234, 200, 73, 25}, "&Exit", ""},
        {form.storeDefaultButton, {329, 200, 75, 25}, "&Store Default",
         "Store current power supply setting in EEPROM as default at power up"},
        {form.supplyChoices, {330, 5, 71, 175}, "", "Activate power supply"},
        {form.statusBar, {0, 246, 380, 19}, "", ""},
    };
    for (const Expected& expected : controls) {
        if (expected.control == form.portListLabel || expected.control == form.storeDefaultButton) {
            // Only as wide as its text needs, at least the design width.
            QCOMPARE(expected.control->pos(), expected.geometry.topLeft());
            QVERIFY(expected.control->width() >= expected.geometry.width());
        } else if (expected.control == form.guidanceText) {
            // Taller than designed, for four lines of the stand-in font, but clear of Activate.
            QCOMPARE(expected.control->pos(), expected.geometry.topLeft());
            QCOMPARE(expected.control->width(), expected.geometry.width());
            QVERIFY(expected.control->height() >= expected.geometry.height());
            QVERIFY(expected.control->geometry().bottom() < form.activateButton->y());
        } else {
            QCOMPARE(expected.control->geometry(), expected.geometry);
        }
        QCOMPARE(expected.control->toolTip(), expected.hint);
        if (auto* button = qobject_cast<QPushButton*>(expected.control))
            QCOMPARE(button->text(), expected.text);
    }
    QCOMPARE(form.portListLabel->text(), QStringLiteral("Available COM port :"));
    QCOMPARE(form.supplyChoices->title(), QStringLiteral("PS on pin 9"));
    const QStringList captions = {"Stop", "4.5V", "5.2V", "5.5V", "8V", "10.4V"};
    QCOMPARE(form.supplyChoices->itemCount(), captions.size());
    for (int i = 0; i < captions.size(); ++i) {
        QCOMPARE(form.supplyChoices->button(i)->text(), captions.at(i));
        // Indented by ten pixels at creation, right edge kept inside the group.
        QCOMPARE(form.supplyChoices->button(i)->x(), 14);
        QCOMPARE(form.supplyChoices->button(i)->geometry().right(), 71 - 2 - 1);
    }

    const QList<int> widths = {50, 90, 65, 42};
    int left = 0;
    for (int panel = PortPanel; panel <= VoltagePanel; ++panel) {
        QCOMPARE(form.statusBar->panel(panel)->x(), left);
        QCOMPARE(form.statusBar->panel(panel)->width(), widths.at(panel));
        left += widths.at(panel);
    }
    QCOMPARE(form.statusBar->panel(IdentityPanel)->x(), 247);
    QCOMPARE(form.statusBar->panel(IdentityPanel)->width(), 380 - 247);
    QCOMPARE(form.statusBar->panel(VoltagePanel)->objectName(), QStringLiteral("VoltagePanel"));
}

void WindowStateTest::tabSequence()
{
    MainWindow form;
    form.supplyChoices->show();
    form.resetButton->show();
    form.storeDefaultButton->show();
    const QList<QWidget*> expected = {form.storeDefaultButton, form.activateButton, form.resetButton, form.exitButton,
                                      form.supplyChoices,   form.portList,     form.powerOffButton, form.guidanceText};
    // Walk the focus chain once round; the group's options stand for the group.
    QList<QWidget*> sequence;
    QWidget* current = form.storeDefaultButton;
    do {
        QWidget* stop = current->parentWidget() == form.supplyChoices ? form.supplyChoices : current;
        if ((current->focusPolicy() & Qt::TabFocus) && (sequence.isEmpty() || sequence.last() != stop))
            sequence.append(stop);
        current = current->nextInFocusChain();
    } while (current != form.storeDefaultButton);
    QCOMPARE(sequence, expected);
}

void WindowStateTest::stateRules_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("detected");
    QTest::addColumn<int>("supplyChoice");
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QString>("power");
    QTest::addColumn<bool>("activateBefore");
    QTest::addColumn<QString>("expected");

    const QString version = " USBRV60 V1.02 detected.";
    const QString proto = " USBRV60 proto detected.";
    const QString dashes = "panel0=' ---' panel1=' ---' panel2=' ---' panel3=' ---'";
    auto state = [](QString radio, int def, int reset, int activate, int timer, int detected, int poweroff,
                    QString panels, QString identity) {
        return QString("radio=%1 default=%2 reset=%3 activate=%4 timer=%5 detected=%6 updating=0 poweroff=%7 %8 "
                       "panel4='%9'")
            .arg(radio).arg(def).arg(reset).arg(activate).arg(timer).arg(detected).arg(poweroff).arg(panels, identity);
    };
    const QString kept = "panel0=' ttyUSB0' panel1='  Connected' panel2='%1' panel3=' 10.4V'";

    QTest::newRow("A: placeholder after a detection")
        << cableEntry << 0 << 1 << 3 << version << " Power  ON" << true
        << state("0/-1", 0, 0, 0, 1, 0, 0, dashes, "");
    QTest::newRow("B: option selected, firmware version")
        << cableEntry << 1 << 1 << 3 << version << " Power  ON" << false
        << state("1/3", 1, 1, 0, 0, 1, 1, kept.arg(" Power  ON"), version);
    QTest::newRow("B: option selected, prototype firmware")
        << cableEntry << 1 << 1 << 3 << proto << " Power  ON" << true
        << state("1/3", 0, 1, 1, 0, 1, 1, kept.arg(" Power  ON"), proto);
    QTest::newRow("B: no option selected")
        << cableEntry << 1 << 1 << -1 << version << " Power OFF" << true
        << state("1/-1", 0, 1, 1, 0, 1, 0, kept.arg(" Power OFF"), version);
    QTest::newRow("B: lower-case on does not count")
        << cableEntry << 1 << 1 << 0 << version << " Power on" << true
        << state("1/0", 1, 1, 1, 0, 1, 0, kept.arg(" Power on"), version);
    QTest::newRow("B: any non-zero flag is true")
        << cableEntry << 1 << 2 << 5 << version << " Power  ON" << false
        << state("1/5", 1, 1, 0, 0, 2, 1, kept.arg(" Power  ON"), version);
    QTest::newRow("B: entry without a blank")
        << "COM5" << 1 << 1 << 3 << version << " Power  ON" << false
        << state("1/3", 1, 1, 0, 0, 1, 1,
                 "panel0=' COM5' panel1='  Connected' panel2=' Power  ON' panel3=' 10.4V'", version);
    QTest::newRow("C: after a failed operation")
        << cableEntry << 1 << 0 << 3 << version << " Power  ON" << false
        << state("0/-1", 0, 0, 1, 0, 0, 0, dashes, " NOT detected.");
    QTest::newRow("C: empty identity stays empty")
        << cableEntry << 1 << 0 << -1 << "" << " ---" << false << state("0/-1", 0, 0, 1, 0, 0, 0, dashes, "");
    QTest::newRow("C: nothing selected yet")
        << cableEntry << -1 << 0 << 2 << "x" << " ---" << false
        << state("0/-1", 0, 0, 1, 0, 0, 0, dashes, " NOT detected.");
}

void WindowStateTest::stateRules()
{
    QFETCH(QString, entry);
    QFETCH(int, selected);
    QFETCH(int, detected);
    QFETCH(int, supplyChoice);
    QFETCH(QString, identity);
    QFETCH(QString, power);
    QFETCH(bool, activateBefore);
    QFETCH(QString, expected);

    MainWindow form;
    form.portList->replaceLines({placeholder, entry});
    form.portList->setSelectedIndex(selected);
    form.updatingSupplyChoice = 1;  // a selection set here is not the user's choice
    form.supplyChoices->setSelectedIndex(supplyChoice);
    form.cableDetected = std::uint8_t(detected);
    form.activateButton->setEnabled(activateBefore);
    form.setPanelText(LinkPanel, "  Connected");
    form.setPanelText(PowerPanel, power);
    form.setPanelText(VoltagePanel, " 10.4V");
    form.setPanelText(IdentityPanel, identity);
    form.portRefreshTimer->stop();

    form.applyStateRules(nullptr);
    QCOMPARE(describe(form), expected);

    // Running the rules again changes nothing.
    form.updatingSupplyChoice = 0;
    form.applyStateRules(nullptr);
    QCOMPARE(describe(form), expected);
}

QTEST_MAIN(WindowStateTest)
#include "tst_window_state.moc"
