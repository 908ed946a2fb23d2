// The port list as the technician sees it: the real window offscreen, its refresh listing
// the USB serial ports of a umockdev sysfs tree, ports plugged in and out between ticks,
// and choices made with the mouse and the keyboard in the real list box.

// GLib's headers use the word "signals", which Qt defines as a macro: they come first.
#include <umockdev.h>

#include "ClickedLine.h"
#include "RecordingPrompter.h"
#include "CableOnPort.h"
#include "UsbTestbed.h"
#include "MainWindow.h"
#include "WindowControls.h"

#include <QtTest>

#include <memory>

namespace {
// Row 0 of the list. It stands for no port, so the tests expect Activate to be disabled whenever
// this row is selected.
const QString placeholder = QStringLiteral("Select COM Port...");
// The refresh writes this when it finds no USB port. Built-in ports do not count, so a machine
// that has only those gets it too.
const QString connectCable = QStringLiteral("Please connect a TARVO K7 USB cable to an USB port...");
const QString connectRelay =
    QStringLiteral("Connect TARVO K7 cable to TARVO Rv60 protection relay, then click 'Activate' button.");
// Written in two cases: by the refresh when several ports are listed and none is chosen, and by a
// click on the placeholder unless exactly one port is listed. An empty list therefore gives this
// text on a click but connectCable on a refresh.
const QString selectRightPort = QStringLiteral("Please select the right COM port for TARVO K7 USB Cable.");
// Written only by a click on the placeholder while exactly one port is listed.
const QString selectCable = QStringLiteral("Please select the TARVO K7 USB cable...");
// What a successful identification leaves in the identity panel.
const QString identified = QStringLiteral(" USBRV60 V1.02 detected.");
// A guidance text no handler writes: seeing it afterwards means nothing wrote the box.
const QString untouchedGuidance = QStringLiteral("(guidance before the event)");
// listOf builds its entries with this product, so a test that compares against listOf must plug
// its ports in with the default.
const QString defaultProduct = QStringLiteral("TARVO K7");

// Builds a line as the list shows it, for example "ttyUSB0 TARVO K7 on bus USB". The first space
// ends the port name; cableIdentified and chosenPortAcrossHotplug cut the name out there.
QString entry(const QString& tty, const QString& product = defaultProduct)
{
    return tty + QLatin1Char(' ') + product + QStringLiteral(" on bus USB");
}

// The expected content of the whole list, placeholder first. The ports are not sorted here: pass
// them in the order the window should show. No ports gives the placeholder alone.
QStringList listOf(const QStringList& ttys)
{
    QStringList lines{placeholder};
    for (const QString& tty : ttys)
        lines << entry(tty);
    return lines;
}
}  // namespace

// One window on a testbed of its own: the testbed exists before the window and outlives it.
class RefreshRig {
public:
    RefreshRig() : window(std::make_unique<MainWindow>()) {}
    ~RefreshRig()
    {
        window.reset();  // the window first: it may still hold a port
        // The cables were built on the testbed, so they go while it still exists. It is a member
        // and is destroyed only after this body has ended.
        cables.clear();
    }

    // Changes only the simulated device tree. The window learns of it at its next refresh, so a
    // test shows the window or ticks before it looks at the list.
    void plug(const QString& tty, const QString& product = defaultProduct)
    {
        testbed.addUsbSerialAdapter(tty.toStdString(), product.toStdString());
    }
    void plugAll(const QStringList& ttys)
    {
        for (const QString& tty : ttys)
            plug(tty);
    }
    void unplug(const QString& tty) { testbed.removePort(tty.toStdString()); }
    // Adds ttyS0, ttyS1 and so on, as PNP devices instead of USB ones. They must never show up in
    // the list or count as a candidate for the automatic pick.
    void addBuiltInPorts(int count)
    {
        for (int i = 0; i < count; ++i)
            testbed.addPnpSerialPort("ttyS" + std::to_string(i));
    }

    // The USB device's product string changes in place (same port, same tty).
    void setProduct(const QString& tty, const QString& product)
    {
        // .../usb1/1-N/1-N:1.0/<tty>/tty/<tty>: four levels up is the USB device.
        std::string usbDevice = testbed.sysPath(tty.toStdString());
        // Each pass drops the last path component. From .../1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0 the
        // four passes leave .../ttyUSB0/tty, .../1-1:1.0/ttyUSB0, .../1-1:1.0 and finally .../1-1,
        // which holds the product attribute.
        for (int level = 0; level < 4; ++level)
            usbDevice.erase(usbDevice.rfind('/'));
        // The value ends in a newline because the kernel's own sysfs attributes do, so the listing
        // reads the same form as on a real machine.
        umockdev_testbed_set_attribute(testbed.raw(), usbDevice.c_str(), "product",
                                       (product + QLatin1Char('\n')).toUtf8().constData());
    }

    void show() { window->show(); }  // the show event runs the first refresh
    // The refresh timer's tick, without waiting a second for it.
    void tick() { QMetaObject::invokeMethod(controlsOf(*window).portRefreshTimer, "timeout", Qt::DirectConnection); }

    // The row counts the placeholder as 0 and must exist in the list. The event goes to the
    // viewport because a Qt item view takes its mouse input there, and visualItemRect answers in
    // viewport coordinates.
    void click(int row)
    {
        ChoiceListBox* list = controlsOf(*window).portList;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    // A successful identification of the cable on the selected port, as the user gets it:
    // a TARVO K7 answers there (its relay has a supply of its own) and Activate runs.
    void cableIdentified()
    {
        // "ttyUSB1 TARVO K7 on bus USB" gives "ttyUSB1". A port must be selected before the call:
        // the placeholder would give "Select", which names no device.
        const std::string tty = selectedText().section(QLatin1Char(' '), 0, 0).toStdString();
        // The cable is kept in the rig because it has to go on existing after this function
        // returns.
        cables.push_back(std::make_unique<sim::CableOnPort>(testbed, tty));
        // With a supply of its own behind the cable, the run leaves Activate enabled.
        // steadyTickChangesNothing depends on that: it notes the button's state before the
        // identification and compares it afterwards.
        cables.back()->cable().setRelay(sim::Relay::Phase2OwnSupply);
        QTest::mouseClick(controlsOf(*window).activateButton, Qt::LeftButton);
        // QTEST_ASSERT ends the program when it fails. QCOMPARE or QVERIFY would only return from
        // this helper, and the calling test would carry on with a cable that was never identified.
        QTEST_ASSERT(operationsOver(*window));
        QTEST_ASSERT(window->model().state().detected);
    }

    QStringList lines() const { return controlsOf(*window).portList->lines(); }
    int selectedRow() const { return controlsOf(*window).portList->selectedIndex(); }
    // value() answers an empty string for a row outside the list, so this also works before the
    // first refresh, when there are no lines.
    QString selectedText() const { return lines().value(selectedRow()); }
    QString memo() const { return controlsOf(*window).guidanceText->exactText(); }
    QString identity() const { return panelTextOf(*window, identityPanel); }

    // Marks every line, so that a rebuilt list (fresh lines, no mark) shows.
    void markLines()
    {
        for (int i = 0; i < controlsOf(*window).portList->count(); ++i)
            controlsOf(*window).portList->item(i)->setData(Qt::UserRole, true);
    }
    // A fresh item has no data under the role, which reads as false, so a single replaced line is
    // enough to answer false. An empty list answers true; mark a filled list first.
    bool linesStillMarked() const
    {
        for (int i = 0; i < controlsOf(*window).portList->count(); ++i) {
            if (!controlsOf(*window).portList->item(i)->data(Qt::UserRole).toBool())
                return false;
        }
        return true;
    }

    // The order of these members matters. They are constructed from top to bottom, so the prompter
    // and the testbed are in place when the window is created, and they are destroyed in reverse.
    RecordingPrompter prompter;
    sim::UsbTestbed testbed;
    std::vector<std::unique_ptr<sim::CableOnPort>> cables;  // see cableIdentified
    std::unique_ptr<MainWindow> window;
};

// Checks the port list by changing a simulated device tree and comparing what the window then
// shows and remembers. QtTest runs init and cleanup around every data row, so each row gets a
// window and a testbed of its own. Most tests follow one path: plug ports in, show the window for
// the first refresh, perhaps click and identify a cable, then cause one event and compare. Two
// memories are kept apart throughout: the selected row, which a refresh may move or pick, and the
// last clicked line, which only the user changes.
class PortListRefreshTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstRefreshFollowsThePresentPorts_data();
    void firstRefreshFollowsThePresentPorts();
    void sortingIgnoresLetterCaseCharacterByCharacter_data();
    void sortingIgnoresLetterCaseCharacterByCharacter();
    void steadyTickChangesNothing_data();
    void steadyTickChangesNothing();
    void chosenPortAcrossHotplug_data();
    void chosenPortAcrossHotplug();
    void placeholderGivesWayToALoneCableOnTheTimer_data();
    void placeholderGivesWayToALoneCableOnTheTimer();
    void caseOnlyChangeRebuildsAndKeepsTheChoice_data();
    void caseOnlyChangeRebuildsAndKeepsTheChoice();
    void clickSetsGuidanceAndKeepsOrDropsTheCable_data();
    void clickSetsGuidanceAndKeepsOrDropsTheCable();
    void keyboardSelectionIsAChoiceToo();
    void userCannotLeaveTheListWithoutSelection();

private:
    // Created by init and gone after cleanup, so it is valid only inside a test function.
    std::unique_ptr<RefreshRig> rig;
};

void PortListRefreshTest::init()
{
    rig = std::make_unique<RefreshRig>();
}

// No handler may end in the default error box.
void PortListRefreshTest::cleanup()
{
    // The texts are copied first because the prompter dies with the rig. The comparison comes last
    // because a failing QCOMPARE returns at once: the old window and testbed would then still be
    // alive while init builds the next ones.
    const QStringList errors = rig->prompter.errorTexts();
    rig.reset();
    QCOMPARE(errors, QStringList());
}

// The rule behind the rows: exactly one USB port is picked without a click and becomes row 1,
// while none or several leave the placeholder at row 0 selected.
void PortListRefreshTest::firstRefreshFollowsThePresentPorts_data()
{
    QTest::addColumn<QStringList>("usbPorts");
    QTest::addColumn<int>("builtInPorts");
    QTest::addColumn<int>("selectedRow");
    QTest::addColumn<QString>("guidance");

    // Without any tty the tree has no tty class at all: the listing cannot be read.
    QTest::newRow("no tty at all") << QStringList() << 0 << 0 << connectCable;
    QTest::newRow("built-in ports only") << QStringList() << 4 << 0 << connectCable;
    QTest::newRow("one USB port") << QStringList{"ttyUSB0"} << 0 << 1 << connectRelay;
    // The four built-in ports do not make the choice ambiguous: the only USB port is still picked.
    QTest::newRow("one USB port beside built-in ones") << QStringList{"ttyUSB0"} << 4 << 1 << connectRelay;
    QTest::newRow("two USB ports") << QStringList{"ttyUSB0", "ttyUSB1"} << 0 << 0 << selectRightPort;
    QTest::newRow("three USB ports beside built-in ones")
        << QStringList{"ttyUSB0", "ttyUSB1", "ttyUSB2"} << 4 << 0 << selectRightPort;
}

void PortListRefreshTest::firstRefreshFollowsThePresentPorts()
{
    QFETCH(QStringList, usbPorts);
    QFETCH(int, builtInPorts);
    QFETCH(int, selectedRow);
    QFETCH(QString, guidance);

    rig->addBuiltInPorts(builtInPorts);
    rig->plugAll(usbPorts);
    QCOMPARE(rig->lines(), QStringList());  // nothing listed before the window is shown
    // The timer must not run before the window is shown; the show starts it, as checked at the
    // end.
    QVERIFY(!controlsOf(*rig->window).portRefreshTimer->isActive());

    rig->show();

    QCOMPARE(rig->lines(), listOf(usbPorts));
    QCOMPARE(rig->selectedRow(), selectedRow);
    QCOMPARE(controlsOf(*rig->window).activateButton->isEnabled(), selectedRow != 0);
    QCOMPARE(rig->memo(), guidance);
    // Picking a port identifies nothing. Until Activate has run, the identity panel stays empty
    // and the port panel shows dashes.
    QCOMPARE(rig->window->model().state().detected, false);
    QCOMPARE(rig->identity(), QString());
    QCOMPARE(panelTextOf(*rig->window, portPanel), QStringLiteral(" ---"));
    QVERIFY(lastClickedLine(rig->window->model().state()).isEmpty());  // the refresh's own choice is no click
    QVERIFY(controlsOf(*rig->window).portRefreshTimer->isActive());
    // In milliseconds. Tests that call tick() do not depend on it, but
    // placeholderGivesWayToALoneCableOnTheTimer waits for it.
    QCOMPARE(controlsOf(*rig->window).portRefreshTimer->interval(), 1000);
}

void PortListRefreshTest::sortingIgnoresLetterCaseCharacterByCharacter_data()
{
    QTest::addColumn<QStringList>("ttys");
    QTest::addColumn<QStringList>("products");
    QTest::addColumn<QStringList>("expectedEntries");

    // The names first differ at '1' against '2', so ttyUSB10 comes before ttyUSB2 although 10 is
    // the larger number.
    QTest::newRow("digit by digit, not by number")
        << QStringList{"ttyUSB2", "ttyUSB10"} << QStringList{"TARVO K7", "TARVO K7"}
        << QStringList{entry("ttyUSB10"), entry("ttyUSB2")};
    // Byte order would put every upper-case name first: ttyUSB10, ttyUSB3, ttyusb2.
    QTest::newRow("port names of mixed case")
        << QStringList{"ttyUSB3", "ttyUSB10", "ttyusb2"} << QStringList{"TARVO K7", "TARVO K7", "TARVO K7"}
        << QStringList{entry("ttyUSB10"), entry("ttyusb2"), entry("ttyUSB3")};
    // Names equal but for case: the descriptions decide, again without regard to case.
    QTest::newRow("descriptions of mixed case")
        << QStringList{"ttyUSB0", "ttyusb0"} << QStringList{"Zeta adapter", "alpha adapter"}
        << QStringList{entry("ttyusb0", "alpha adapter"), entry("ttyUSB0", "Zeta adapter")};
}

void PortListRefreshTest::sortingIgnoresLetterCaseCharacterByCharacter()
{
    QFETCH(QStringList, ttys);
    QFETCH(QStringList, products);
    QFETCH(QStringList, expectedEntries);

    // Names and products are paired by index, so both columns of a row need the same length. The
    // ports are plugged in out of order, so that a list in plugging order fails.
    for (int i = 0; i < ttys.size(); ++i)
        rig->plug(ttys.at(i), products.at(i));
    rig->show();

    QCOMPARE(rig->lines(), QStringList{placeholder} + expectedEntries);
}

void PortListRefreshTest::steadyTickChangesNothing_data()
{
    QTest::addColumn<QStringList>("usbPorts");
    QTest::addColumn<int>("clickedRow");  // -1: no click

    QTest::newRow("no port") << QStringList() << -1;
    QTest::newRow("lone port picked by the refresh") << QStringList{"ttyUSB0"} << -1;
    QTest::newRow("two ports, none chosen") << QStringList{"ttyUSB0", "ttyUSB1"} << -1;
    QTest::newRow("two ports, the second chosen") << QStringList{"ttyUSB0", "ttyUSB1"} << 2;
}

void PortListRefreshTest::steadyTickChangesNothing()
{
    QFETCH(QStringList, usbPorts);
    QFETCH(int, clickedRow);

    rig->addBuiltInPorts(2);
    rig->plugAll(usbPorts);
    rig->show();
    if (clickedRow >= 0)
        rig->click(clickedRow);
    const QStringList linesBefore = rig->lines();
    const int rowBefore = rig->selectedRow();
    const bool activateBefore = controlsOf(*rig->window).activateButton->isEnabled();
    const QString lastPortItemBefore = lastClickedLine(rig->window->model().state());
    // Marked before the identification, so the check at the end also covers the Activate run:
    // neither it nor the ticks may rebuild the list.
    rig->markLines();
    // Row 0 is the placeholder, which has no port to put a cable on. Those rows go through the
    // ticks with nothing detected.
    if (rowBefore > 0)
        rig->cableIdentified();
    const bool detectedBefore = rig->window->model().state().detected;
    const QString identityBefore = rig->identity();
    // A text the window's drawing would overwrite if it ran.
    controlsOf(*rig->window).guidanceText->setText(untouchedGuidance);

    // The second tick checks that the first left nothing behind that would make the next one see a
    // change.
    rig->tick();
    rig->tick();

    QCOMPARE(rig->lines(), linesBefore);
    QVERIFY(rig->linesStillMarked());
    QCOMPARE(rig->selectedRow(), rowBefore);
    QCOMPARE(controlsOf(*rig->window).activateButton->isEnabled(), activateBefore);
    QCOMPARE(rig->window->model().state().detected, detectedBefore);
    QCOMPARE(rig->identity(), identityBefore);
    QCOMPARE(rig->memo(), untouchedGuidance);
    QCOMPARE(lastClickedLine(rig->window->model().state()), lastPortItemBefore);
    QVERIFY(controlsOf(*rig->window).portRefreshTimer->isActive());
}

void PortListRefreshTest::chosenPortAcrossHotplug_data()
{
    QTest::addColumn<QStringList>("usbPorts");
    QTest::addColumn<int>("clickedRow");  // -1: the refresh picked the lone port
    QTest::addColumn<QStringList>("pluggedIn");
    QTest::addColumn<QStringList>("unplugged");
    QTest::addColumn<QStringList>("expectedPorts");
    QTest::addColumn<int>("expectedRow");
    QTest::addColumn<bool>("choiceKept");
    // In this column untouchedGuidance is only a marker and is never put in the box. The test
    // replaces it with the text it read just before the ports changed.
    QTest::addColumn<QString>("guidance");  // after a kept choice, untouchedGuidance: the text from before

    // The chosen port is still there: selected again wherever it now stands.
    QTest::newRow("another plugged in before it")
        << QStringList{"ttyUSB1", "ttyUSB3"} << 2 << QStringList{"ttyUSB0"} << QStringList()
        << QStringList{"ttyUSB0", "ttyUSB1", "ttyUSB3"} << 3 << true << untouchedGuidance;
    QTest::newRow("another plugged in after it")
        << QStringList{"ttyUSB1", "ttyUSB3"} << 1 << QStringList{"ttyUSB5"} << QStringList()
        << QStringList{"ttyUSB1", "ttyUSB3", "ttyUSB5"} << 1 << true << untouchedGuidance;
    QTest::newRow("another unplugged before it")
        << QStringList{"ttyUSB1", "ttyUSB2", "ttyUSB3"} << 3 << QStringList() << QStringList{"ttyUSB1"}
        << QStringList{"ttyUSB2", "ttyUSB3"} << 2 << true << untouchedGuidance;
    QTest::newRow("the only other one unplugged")
        << QStringList{"ttyUSB1", "ttyUSB2"} << 2 << QStringList() << QStringList{"ttyUSB1"}
        << QStringList{"ttyUSB2"} << 1 << true << untouchedGuidance;
    // ttyUSB4 stands at row 2 before and after, although its neighbours have changed: ttyUSB1 made
    // room for ttyUSB0, and ttyUSB9 came in behind it.
    QTest::newRow("one out and two in within one tick")
        << QStringList{"ttyUSB1", "ttyUSB4"} << 2 << QStringList{"ttyUSB0", "ttyUSB9"} << QStringList{"ttyUSB1"}
        << QStringList{"ttyUSB0", "ttyUSB4", "ttyUSB9"} << 2 << true << untouchedGuidance;
    // A port picked by the refresh is kept like a clicked one. A second port does not send the
    // selection back to the placeholder, although two ports at the first refresh would have left
    // it there.
    QTest::newRow("lone port picked by the refresh, another plugged in before it")
        << QStringList{"ttyUSB3"} << -1 << QStringList{"ttyUSB0"} << QStringList()
        << QStringList{"ttyUSB0", "ttyUSB3"} << 2 << true << untouchedGuidance;

    // The chosen port is gone: the choice starts over from the ports that are left.
    QTest::newRow("chosen one unplugged, one other remains")
        << QStringList{"ttyUSB1", "ttyUSB2"} << 2 << QStringList() << QStringList{"ttyUSB2"}
        << QStringList{"ttyUSB1"} << 1 << false << connectRelay;
    QTest::newRow("chosen one unplugged, none remains")
        << QStringList{"ttyUSB1"} << 1 << QStringList() << QStringList{"ttyUSB1"} << QStringList() << 0 << false
        << connectCable;
    QTest::newRow("chosen one unplugged, two others remain")
        << QStringList{"ttyUSB1", "ttyUSB2", "ttyUSB3"} << 2 << QStringList() << QStringList{"ttyUSB2"}
        << QStringList{"ttyUSB1", "ttyUSB3"} << 0 << false << selectRightPort;
    // The row number stays 1, yet the choice is lost, because the port name decides. ttyUSB4 is
    // picked as the only port left, but the cable identified on ttyUSB1 does not count for it.
    QTest::newRow("chosen one replugged under a new name")
        << QStringList{"ttyUSB1"} << 1 << QStringList{"ttyUSB4"} << QStringList{"ttyUSB1"}
        << QStringList{"ttyUSB4"} << 1 << false << connectRelay;
}

void PortListRefreshTest::chosenPortAcrossHotplug()
{
    QFETCH(QStringList, usbPorts);
    QFETCH(int, clickedRow);
    QFETCH(QStringList, pluggedIn);
    QFETCH(QStringList, unplugged);
    QFETCH(QStringList, expectedPorts);
    QFETCH(int, expectedRow);
    QFETCH(bool, choiceKept);
    QFETCH(QString, guidance);

    rig->addBuiltInPorts(1);
    rig->plugAll(usbPorts);
    rig->show();
    if (clickedRow >= 0)
        rig->click(clickedRow);
    // Every row starts with a detected cable, so that losing it can be seen. Rows without a click
    // list a single port, which the refresh has already selected.
    rig->cableIdentified();
    const QString chosen = rig->selectedText();
    const QString lastPortItem = lastClickedLine(rig->window->model().state());
    const QString guidanceBefore = rig->memo();

    // All changes are made before the one tick, so the refresh meets them together, as when a user
    // swaps cables between two ticks.
    rig->plugAll(pluggedIn);
    for (const QString& tty : unplugged)
        rig->unplug(tty);
    rig->tick();

    QCOMPARE(rig->lines(), listOf(expectedPorts));
    QCOMPARE(rig->selectedRow(), expectedRow);
    QCOMPARE(rig->memo(), guidance == untouchedGuidance ? guidanceBefore : guidance);
    QCOMPARE(rig->window->model().state().detected, choiceKept);
    QCOMPARE(rig->identity(), choiceKept ? identified : QString());
    QCOMPARE(controlsOf(*rig->window).activateButton->isEnabled(), expectedRow != 0);
    QCOMPARE(lastClickedLine(rig->window->model().state()), lastPortItem);  // the refresh records no click
    QVERIFY(controlsOf(*rig->window).portRefreshTimer->isActive());
    if (choiceKept) {
        QCOMPARE(rig->selectedText(), chosen);
        // The state rules ran on the moved selection: the port panel names the chosen port.
        QCOMPARE(panelTextOf(*rig->window, portPanel), QLatin1Char(' ') + chosen.section(QLatin1Char(' '), 0, 0));
    } else {
        QCOMPARE(panelTextOf(*rig->window, portPanel), QStringLiteral(" ---"));
    }
}

void PortListRefreshTest::placeholderGivesWayToALoneCableOnTheTimer_data()
{
    QTest::addColumn<QStringList>("usbPorts");
    QTest::addColumn<QStringList>("pluggedIn");
    QTest::addColumn<QStringList>("unplugged");
    QTest::addColumn<QString>("loneTty");

    QTest::newRow("cable plugged into an empty machine")
        << QStringList() << QStringList{"ttyUSB0"} << QStringList() << "ttyUSB0";
    QTest::newRow("one of two unplugged") << QStringList{"ttyUSB0", "ttyUSB1"} << QStringList()
                                          << QStringList{"ttyUSB0"} << "ttyUSB1";
}

// Here the window's own timer runs the refresh, as it does once a second.
void PortListRefreshTest::placeholderGivesWayToALoneCableOnTheTimer()
{
    QFETCH(QStringList, usbPorts);
    QFETCH(QStringList, pluggedIn);
    QFETCH(QStringList, unplugged);
    QFETCH(QString, loneTty);

    rig->addBuiltInPorts(1);
    rig->plugAll(usbPorts);
    rig->show();
    QCOMPARE(rig->selectedRow(), 0);
    QVERIFY(!controlsOf(*rig->window).activateButton->isEnabled());

    rig->plugAll(pluggedIn);
    for (const QString& tty : unplugged)
        rig->unplug(tty);

    // Waits with the event loop running, so the real timer fires. At one refresh a second, five
    // seconds leave room for several before the test gives up.
    QTRY_COMPARE_WITH_TIMEOUT(rig->selectedRow(), 1, 5000);
    QCOMPARE(rig->lines(), listOf({loneTty}));
    QCOMPARE(rig->memo(), connectRelay);
    QVERIFY(controlsOf(*rig->window).activateButton->isEnabled());
    QVERIFY(lastClickedLine(rig->window->model().state()).isEmpty());
}

void PortListRefreshTest::caseOnlyChangeRebuildsAndKeepsTheChoice_data()
{
    QTest::addColumn<bool>("renamePort");  // else the product string changes
    QTest::addColumn<QString>("changedEntry");

    QTest::newRow("product string") << false << entry("ttyUSB0", "Tarvo k7");
    QTest::newRow("port name") << true << entry("ttyusb0");
}

// Two comparisons must differ here: whether the list has changed is decided with regard to letter
// case, whether the chosen port is still there without it. The list is therefore rebuilt with the
// new spelling while selection, detection and guidance stay.
void PortListRefreshTest::caseOnlyChangeRebuildsAndKeepsTheChoice()
{
    QFETCH(bool, renamePort);
    QFETCH(QString, changedEntry);

    rig->plugAll({"ttyUSB0", "ttyUSB1"});
    rig->show();
    rig->click(1);
    rig->cableIdentified();
    QCOMPARE(lastClickedLine(rig->window->model().state()), entry("ttyUSB0"));
    const QString verdict = rig->memo();
    rig->markLines();

    // Removal and return fall between two ticks, so no refresh sees the port missing. Seeing it
    // gone would drop the choice.
    if (renamePort) {
        rig->unplug("ttyUSB0");
        rig->plug("ttyusb0");
    } else {
        rig->setProduct("ttyUSB0", "Tarvo k7");
    }
    rig->tick();

    QCOMPARE(rig->lines(), (QStringList{placeholder, changedEntry, entry("ttyUSB1")}));
    QVERIFY(!rig->linesStillMarked());
    QCOMPARE(rig->selectedRow(), 1);
    QCOMPARE(rig->window->model().state().detected, true);
    QCOMPARE(rig->identity(), identified);
    QCOMPARE(rig->memo(), verdict);  // a kept choice keeps what the user read

    // The remembered click still holds the old spelling, so clicking the entry now
    // counts as a new choice.
    rig->click(1);
    QCOMPARE(lastClickedLine(rig->window->model().state()), changedEntry);
    QCOMPARE(rig->window->model().state().detected, false);
    QCOMPARE(rig->identity(), QString());
}

// A click keeps the identified cable only if the line equals the last clicked one. Any other line,
// the placeholder included, drops it.
void PortListRefreshTest::clickSetsGuidanceAndKeepsOrDropsTheCable_data()
{
    QTest::addColumn<QStringList>("usbPorts");
    QTest::addColumn<int>("identifiedRow");  // -1: no cable identified before the click
    QTest::addColumn<bool>("clickedBefore");  // else the refresh picked the identified row
    QTest::addColumn<int>("clickedRow");
    QTest::addColumn<bool>("cableKept");
    QTest::addColumn<QString>("guidance");

    const QStringList one{"ttyUSB0"};
    const QStringList two{"ttyUSB0", "ttyUSB1"};
    QTest::newRow("the remembered entry again") << two << 2 << true << 2 << true << connectRelay;
    QTest::newRow("another entry") << two << 2 << true << 1 << false << connectRelay;
    // The clicked row is already selected, but the refresh recorded no click. With nothing to
    // match, the first click counts as a new choice and the cable has to be identified again.
    QTest::newRow("first click on the lone port the refresh picked")
        << one << 1 << false << 1 << false << connectRelay;
    QTest::newRow("placeholder after a cable was identified") << two << 2 << true << 0 << false << selectRightPort;
    QTest::newRow("placeholder, no port listed") << QStringList() << -1 << false << 0 << false << selectRightPort;
    QTest::newRow("placeholder, one port listed") << one << -1 << false << 0 << false << selectCable;
    QTest::newRow("placeholder, two ports listed") << two << -1 << false << 0 << false << selectRightPort;
    QTest::newRow("placeholder, three ports listed")
        << QStringList{"ttyUSB0", "ttyUSB1", "ttyUSB2"} << -1 << false << 0 << false << selectRightPort;
}

void PortListRefreshTest::clickSetsGuidanceAndKeepsOrDropsTheCable()
{
    QFETCH(QStringList, usbPorts);
    QFETCH(int, identifiedRow);
    QFETCH(bool, clickedBefore);
    QFETCH(int, clickedRow);
    QFETCH(bool, cableKept);
    QFETCH(QString, guidance);

    rig->plugAll(usbPorts);
    rig->show();
    if (identifiedRow >= 0) {
        if (clickedBefore)
            rig->click(identifiedRow);
        // Without a previous click this confirms that the refresh itself picked the row, which
        // cableIdentified needs.
        QCOMPARE(rig->selectedRow(), identifiedRow);
        rig->cableIdentified();
    }
    // Replaces the current text so that the comparison below proves the click wrote the guidance,
    // even where the same words stood there before.
    controlsOf(*rig->window).guidanceText->setText(untouchedGuidance);

    rig->click(clickedRow);

    QCOMPARE(rig->selectedRow(), clickedRow);
    // A click on the placeholder is remembered too, so the line is compared for row 0 as well.
    QCOMPARE(lastClickedLine(rig->window->model().state()), rig->lines().at(clickedRow));
    QCOMPARE(rig->memo(), guidance);
    QCOMPARE(rig->window->model().state().detected, cableKept);
    QCOMPARE(rig->identity(), cableKept ? identified : QString());
    QCOMPARE(controlsOf(*rig->window).activateButton->isEnabled(), clickedRow != 0);
    QCOMPARE(rig->lines(), listOf(usbPorts));  // a click never rebuilds the list
}

void PortListRefreshTest::keyboardSelectionIsAChoiceToo()
{
    rig->plugAll({"ttyUSB0", "ttyUSB1"});
    rig->show();
    QCOMPARE(rig->selectedRow(), 0);

    QTest::keyClick(controlsOf(*rig->window).portList, Qt::Key_Down);
    QCOMPARE(rig->selectedRow(), 1);
    QCOMPARE(lastClickedLine(rig->window->model().state()), entry("ttyUSB0"));
    QCOMPARE(rig->memo(), connectRelay);
    QVERIFY(controlsOf(*rig->window).activateButton->isEnabled());

    // Identified first, so that the next key press has a detected cable to drop, as a click on
    // another entry would.
    rig->cableIdentified();
    QTest::keyClick(controlsOf(*rig->window).portList, Qt::Key_Down);
    QCOMPARE(rig->selectedRow(), 2);
    QCOMPARE(lastClickedLine(rig->window->model().state()), entry("ttyUSB1"));
    QCOMPARE(rig->window->model().state().detected, false);
    QCOMPARE(rig->identity(), QString());

    // Home goes to the first line, the placeholder. With two ports listed it gives the same
    // guidance as a click there.
    QTest::keyClick(controlsOf(*rig->window).portList, Qt::Key_Home);
    QCOMPARE(rig->selectedRow(), 0);
    QCOMPARE(rig->memo(), selectRightPort);
    QVERIFY(!controlsOf(*rig->window).activateButton->isEnabled());
}

// Ctrl with a click or the space bar toggles a line in a Qt list view; here the chosen line
// must stay highlighted, since the window always has exactly one line selected.
void PortListRefreshTest::userCannotLeaveTheListWithoutSelection()
{
    rig->plugAll({"ttyUSB0", "ttyUSB1"});
    rig->show();
    rig->click(2);
    ChoiceListBox* list = controlsOf(*rig->window).portList;

    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, list->visualItemRect(list->item(2)).center());
    QCOMPARE(rig->selectedRow(), 2);
    // Qt keeps the current row and the highlighted lines separately, so the row number alone could
    // stay right while the highlight is gone. Both are compared after every attempt.
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem*>{list->item(2)});

    QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(rig->selectedRow(), 2);
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem*>{list->item(2)});

    const QRect lastLine = list->visualItemRect(list->item(2));
    // One line height below the last line: with a bottom edge at 59 and a height of 20 the point
    // lies at 79, where no item is.
    const QPoint belowTheLines(lastLine.center().x(), lastLine.bottom() + lastLine.height());
    // A point outside the viewport would hit nothing, and the check after the click would then
    // pass without testing anything.
    QVERIFY(list->viewport()->rect().contains(belowTheLines));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, belowTheLines);
    QCOMPARE(rig->selectedRow(), 2);
    QCOMPARE(list->selectedItems(), QList<QListWidgetItem*>{list->item(2)});
}

// Supplies main() and the application object the widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(PortListRefreshTest)
#include "tst_port_list_refresh.moc"
