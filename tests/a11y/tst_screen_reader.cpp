// A screen reader's view of the real window while it works with the simulated cable:
// after every verdict of Activate and every supply operation, what Qt's accessibility
// interfaces expose (the guidance text, the panels, the buttons, the supply options, the
// port list) and the change notices sent; and the whole road done from the keyboard alone.
#include "ClickedLine.h"
#include "AccessibilityProbe.h"
#include "CableRig.h"

#include <QtTest>

using sim::Fault;
using sim::Relay;

namespace {
const QString identifying = "Try to identify TARVO K7 USB Cable...";

QString problemsText(const QStringList& problems)
{
    return problems.join(QLatin1Char('\n'));
}

QAccessibleInterface* interfaceOf(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Types a key into whatever holds the focus, as a keyboard would.
void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* focused = QApplication::focusWidget();
    QVERIFY2(focused, "nothing holds the focus");
    QTest::keyClick(focused, Qt::Key(key), modifiers);
}

// Presses Tab until `target` holds the focus; fails after one round of the window.
void tabTo(QWidget* target)
{
    for (int i = 0; i < 20 && QApplication::focusWidget() != target; ++i)
        type(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), target);
}
}  // namespace

class ScreenReaderTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startReadsWhatTheWindowShows();
    void everyVerdictOfActivateIsAnnounced_data();
    void everyVerdictOfActivateIsAnnounced();
    void everySupplyOperationIsAnnounced_data();
    void everySupplyOperationIsAnnounced();
    void unchangedTextSendsNoNotice();
    void keyboardAloneRevealsAndRunsEveryOperation();
};

// Qt passes accessibility events on only while a screen reader's bus listens.
void ScreenReaderTest::initTestCase()
{
    QVERIFY2(QTest::qWaitFor([] { return QAccessible::isActive(); }, 15000),
             "accessibility is off: run this suite under tests/a11y/atspi_session.sh");
}

void ScreenReaderTest::startReadsWhatTheWindowShows()
{
    CableRig rig;
    rig.showWindow();
    QVERIFY2(accessibilityMismatches(*rig.window).isEmpty(), qPrintable(problemsText(accessibilityMismatches(*rig.window))));

    // The names set in code used to hide these texts behind control names.
    QAccessibleInterface* memo = interfaceOf(controlsOf(*rig.window).guidanceText);
    QCOMPARE(memo->text(QAccessible::Name),
             QStringLiteral("Connect TARVO K7 cable to TARVO Rv60 protection relay, then click 'Activate' button."));
    QAccessibleInterface* bar = interfaceOf(controlsOf(*rig.window).statusBar);
    QCOMPARE(bar->role(), QAccessible::StatusBar);
    QStringList names, descriptions;
    for (int i = 0; i < bar->childCount(); ++i) {
        names << bar->child(i)->text(QAccessible::Name);
        descriptions << bar->child(i)->text(QAccessible::Description);
    }
    QCOMPARE(names, QStringList({" ---", " ---", " ---", " ---", ""}));
    QCOMPARE(descriptions, panelMeanings());
    QCOMPARE(interfaceOf(controlsOf(*rig.window).activateButton)->text(QAccessible::Description), QStringLiteral("Refresh the screen"));
    QVERIFY(interfaceOf(controlsOf(*rig.window).powerOffButton)->state().disabled);
    QVERIFY(interfaceOf(controlsOf(*rig.window).supplyChoices)->state().invisible);
    QAccessibleInterface* list = interfaceOf(controlsOf(*rig.window).portList);
    QCOMPARE(list->child(1)->text(QAccessible::Name), QStringLiteral("ttyUSB0 TARVO K7 on bus USB"));
    QVERIFY(list->child(1)->state().selected);
}

void ScreenReaderTest::everyVerdictOfActivateIsAnnounced_data()
{
    QTest::addColumn<std::function<void(CableRig&)>>("setUp");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("identity");

    const QString detected = " USBRV60 V1.02 detected.";
    auto relay = [](Relay kind) { return [kind](CableRig& rig) { rig.cable().setRelay(kind); }; };
    QTest::newRow("supply already on") << std::function<void(CableRig&)>([](CableRig& rig) { rig.presetSupply("m9"); })
                                       << "TARVO K7 USB Cable already delivers power\nSerial software can be used."
                                       << detected;
    QTest::newRow("phase 1, own supply")
        << std::function<void(CableRig&)>(relay(Relay::Phase1OwnSupply))
        << "Tarvo Rv60 phase 1 with auxiliary supply powered detected\nTARVO K7 power not activated.\n"
           "Serial software can be used."
        << detected;
    QTest::newRow("phase 2, own supply")
        << std::function<void(CableRig&)>(relay(Relay::Phase2OwnSupply))
        << "Tarvo Rv60 phase 2 with auxiliary supply powered\nTARVO K7 power not activated.\nSerial software can be used."
        << detected;
    QTest::newRow("phase 1, unpowered") << std::function<void(CableRig&)>(relay(Relay::Phase1Unpowered))
                                        << "TARVO K7 Cable powers Tarvo Rv60 Phase 1 Relay\nSerial software can be used."
                                        << detected;
    QTest::newRow("phase 2, unpowered") << std::function<void(CableRig&)>(relay(Relay::Phase2Unpowered))
                                        << "TARVO K7 Cable powers Tarvo Rv60 Phase 2 Relay\nSerial software can be used."
                                        << detected;
    QTest::newRow("short circuit") << std::function<void(CableRig&)>(relay(Relay::ShortCircuit))
                                   << "Short Circuit on USB Cable or internal default" << detected;
    QTest::newRow("prototype firmware")
        << std::function<void(CableRig&)>([](CableRig& rig) {
               rig.cable().setVersionReply(std::nullopt);
               rig.cable().setRelay(Relay::Phase2Unpowered);
           })
        << "TARVO K7 Cable powers Tarvo Rv60 Phase 2 Relay\nSerial software can be used."
        << " USBRV60 proto detected.";
    QTest::newRow("silent cable")
        << std::function<void(CableRig&)>([](CableRig& rig) { rig.cable().injectFault('I', Fault::silence()); })
        << " TARVO K7 cable not detected on USB port.\nTry an other COM port...\nNo TARVO K7 answered on ttyUSB0."
        << " NOT detected.";
}

void ScreenReaderTest::everyVerdictOfActivateIsAnnounced()
{
    QFETCH(std::function<void(CableRig&)>, setUp);
    QFETCH(QString, verdict);
    QFETCH(QString, identity);

    CableRig rig;
    setUp(rig);
    rig.showWindow();
    AccessibilityEvents events;
    const ShownTexts before = ShownTexts::of(*rig.window);

    rig.activate();

    const QStringList problems = screenReaderProblems(*rig.window, before, events);
    QVERIFY2(problems.isEmpty(), qPrintable(problemsText(problems)));
    // What a screen reader says, in order, without the user moving the focus.
    const QStringList said = events.announcedNames(controlsOf(*rig.window).guidanceText);
    QVERIFY(!said.isEmpty());
    QCOMPARE(said.first(), identifying);
    QCOMPARE(said.last(), verdict);
    QCOMPARE(interfaceOf(controlsOf(*rig.window).guidanceText)->text(QAccessible::Name), verdict);
    QCOMPARE(events.announcedNames(controlsOf(*rig.window).statusBar->panel(identityPanel)).last(), identity);
}

void ScreenReaderTest::everySupplyOperationIsAnnounced_data()
{
    QTest::addColumn<QString>("control");  // the caption of the button or option the user works
    QTest::addColumn<QString>("power");
    QTest::addColumn<QString>("voltage");

    QTest::newRow("Stop") << "Stop" << " Power OFF" << "  0.0V";
    QTest::newRow("4.5V") << "4.5V" << " Power  ON" << "  4.5V";
    QTest::newRow("5.2V") << "5.2V" << " Power  ON" << "  5.2V";
    QTest::newRow("5.5V") << "5.5V" << " Power  ON" << "  5.5V";
    QTest::newRow("8V") << "8V" << " Power  ON" << "  8.0V";
    QTest::newRow("Reset") << "&Reset" << " Power OFF" << "  0.0V";
    QTest::newRow("Power OFF") << "&Power OFF" << " Power OFF" << "  0.0V";
}

// From a relay powered at 10.4 V by Activate, each operation changes what the panels say.
void ScreenReaderTest::everySupplyOperationIsAnnounced()
{
    QFETCH(QString, control);
    QFETCH(QString, power);
    QFETCH(QString, voltage);

    CableRig rig;
    rig.cable().setRelay(Relay::Phase2Unpowered);
    rig.showWindow();
    rig.clickPortEntry(1);  // the user's own choice, which Power OFF keeps
    rig.activate();
    rig.revealExpertControls();
    QAbstractButton* clicked = nullptr;
    for (QAbstractButton* candidate : rig.window->findChildren<QAbstractButton*>()) {
        if (candidate->text() == control)
            clicked = candidate;
    }
    QVERIFY(clicked && clicked->isEnabled());
    AccessibilityEvents events;
    const ShownTexts before = ShownTexts::of(*rig.window);

    clicked->setFocus();
    QTest::mouseClick(clicked, Qt::LeftButton);
    QVERIFY(operationsOver(*rig.window));

    QCOMPARE(rig.panel(powerPanel), power);
    QCOMPARE(rig.panel(voltagePanel), voltage);
    const QStringList problems = screenReaderProblems(*rig.window, before, events);
    QVERIFY2(problems.isEmpty(), qPrintable(problemsText(problems)));
    QCOMPARE(events.announcedNames(controlsOf(*rig.window).statusBar->panel(powerPanel)).value(0, "(none)"),
             power == before.panels.at(powerPanel) ? QStringLiteral("(none)") : power);
    QCOMPARE(events.announcedNames(controlsOf(*rig.window).statusBar->panel(voltagePanel)).last(), voltage);
}

// A notice stands for a change: writing the text a control already shows says nothing.
void ScreenReaderTest::unchangedTextSendsNoNotice()
{
    CableRig rig;
    rig.showWindow();
    AccessibilityEvents events;
    const QString guidance = controlsOf(*rig.window).guidanceText->exactText();
    controlsOf(*rig.window).guidanceText->setText(guidance);
    controlsOf(*rig.window).statusBar->setPanelText(linkPanel, rig.panel(linkPanel));
    rig.clickPortEntry(1);  // the window draws its state again, all of it as before
    QCOMPARE(events.announcedNames(controlsOf(*rig.window).guidanceText), QStringList());
    for (int panel = portPanel; panel <= identityPanel; ++panel)
        QCOMPARE(events.announcedNames(controlsOf(*rig.window).statusBar->panel(panel)), QStringList());

    controlsOf(*rig.window).statusBar->setPanelText(linkPanel, QStringLiteral("  Connected"));
    QCOMPARE(events.announcedNames(controlsOf(*rig.window).statusBar->panel(linkPanel)), QStringList({"  Connected"}));
}

// Every operation from the keyboard: the port from the list, Activate by its accelerator,
// the expert keys, a voltage with the arrow keys, Reset, Store Default, Power OFF, Exit.
void ScreenReaderTest::keyboardAloneRevealsAndRunsEveryOperation()
{
    CableRig rig;
    rig.cable().setRelay(Relay::Phase2Unpowered);
    rig.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    rig.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    MainWindow& window = *rig.window;
    AccessibilityEvents events;

    tabTo(controlsOf(window).portList);
    type(Qt::Key_Up);  // the placeholder: no port
    QVERIFY(!controlsOf(window).activateButton->isEnabled());
    type(Qt::Key_Down);  // the cable again
    QCOMPARE(lastClickedLine(window.model().state()), QStringLiteral("ttyUSB0 TARVO K7 on bus USB"));

    type(Qt::Key_A, Qt::AltModifier);
    QTRY_VERIFY(window.model().state().detected);
    QCOMPARE(rig.commands().join(' '), QStringLiteral("mI mV mA mU m9 mA mU"));
    QCOMPARE(events.announcedNames(controlsOf(window).guidanceText).last(),
             QStringLiteral("TARVO K7 Cable powers Tarvo Rv60 Phase 2 Relay\nSerial software can be used."));

    QVERIFY(!controlsOf(window).supplyChoices->isVisible());
    type(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);  // Ctrl+Shift+V, as the README and --help say
    QVERIFY(controlsOf(window).supplyChoices->isVisible() && controlsOf(window).resetButton->isVisible() && controlsOf(window).storeDefaultButton->isVisible());
    QCOMPARE(QApplication::focusWidget(), controlsOf(window).supplyChoices->button(0));
    QVERIFY(interfaceOf(controlsOf(window).supplyChoices->button(0))->state().focused);

    // With no option selected an arrow only moves the focus and the space bar chooses;
    // from a selected option the arrows choose as they go.
    rig.cable().clearRecord();
    type(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), controlsOf(window).supplyChoices->button(1));
    QCOMPARE(rig.commands(), QStringList());
    type(Qt::Key_Space);
    QTRY_COMPARE(rig.commands().join(' '), QStringLiteral("m4 mA mU"));
    QTRY_VERIFY(!window.model().state().busy);
    rig.cable().clearRecord();
    type(Qt::Key_Down);
    QTRY_COMPARE(rig.commands().join(' '), QStringLiteral("m5 mA mU"));
    QTRY_COMPARE(rig.panel(voltagePanel), QStringLiteral("  5.2V"));
    QVERIFY(interfaceOf(controlsOf(window).supplyChoices->button(2))->state().checked);

    const QList<std::pair<int, QString>> accelerators = {
        {Qt::Key_S, "mE mA mU"}, {Qt::Key_R, "mR mA mU"}, {Qt::Key_P, "m0 mA mU"}};
    for (const auto& [key, commands] : accelerators) {
        rig.cable().clearRecord();
        const ShownTexts before = ShownTexts::of(window);
        type(key, Qt::AltModifier);
        QTRY_COMPARE(rig.commands().join(' '), commands);
        QTRY_VERIFY(!window.model().state().busy);
        const QStringList problems = screenReaderProblems(window, before, events);
        QVERIFY2(problems.isEmpty(), qPrintable(problemsText(problems)));
    }
    QCOMPARE(rig.panel(powerPanel), QStringLiteral(" Power OFF"));

    type(Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(!window.isVisible());
}

QTEST_MAIN(ScreenReaderTest)
#include "tst_screen_reader.moc"
