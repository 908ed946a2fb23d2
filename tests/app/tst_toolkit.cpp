// The small widget kinds and helpers the window is built from.
#include "toolkit/ApplicationServices.h"
#include "toolkit/SupplyOptionGroup.h"
#include "toolkit/PanelStatusBar.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <QSignalSpy>
#include <QtTest>

#include <stdexcept>

class ToolkitTest : public QObject {
    Q_OBJECT
private slots:
    void radioGroupRaisesClickOnlyWhenSelectionMovesToAnItem();
    void statusBarReportsCtrlDoubleClickWithPosition_data();
    void statusBarReportsCtrlDoubleClickWithPosition();
    void openBoxesGoWhenDismissed_data();
    void openBoxesGoWhenDismissed();
};

void ToolkitTest::radioGroupRaisesClickOnlyWhenSelectionMovesToAnItem()
{
    SupplyOptionGroup group;
    group.resize(71, 175);
    group.setItems({"Stop", "4.5V", "5.2V"}, {{14, 16, 55, 17}, {14, 43, 55, 17}, {14, 70, 55, 17}});
    group.show();
    QSignalSpy clicks(&group, &SupplyOptionGroup::itemSelected);

    group.setSelectedIndex(2);  // by the program
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(group.selectedIndex(), 2);

    group.setSelectedIndex(2);  // already selected
    QCOMPARE(clicks.count(), 1);

    group.setSelectedIndex(-1);  // clearing
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(group.selectedIndex(), -1);
    for (int i = 0; i < group.itemCount(); ++i)
        QVERIFY(!group.button(i)->isChecked());

    QTest::mouseClick(group.button(1), Qt::LeftButton);  // by the user
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(group.selectedIndex(), 1);
    QTest::mouseClick(group.button(1), Qt::LeftButton);  // the item already selected
    QCOMPARE(clicks.count(), 2);
}

void ToolkitTest::statusBarReportsCtrlDoubleClickWithPosition_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("keys");
    QTest::addColumn<int>("x");

    QTest::newRow("ctrl, left") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier) << 210;
    QTest::newRow("ctrl+shift, left") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)
                                      << 247;
    QTest::newRow("no keys, right") << Qt::RightButton << Qt::KeyboardModifiers() << 100;
}

void ToolkitTest::statusBarReportsCtrlDoubleClickWithPosition()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, keys);
    QFETCH(int, x);

    QWidget window;
    window.resize(380, 60);
    PanelStatusBar bar(&window);
    bar.setGeometry(0, 41, 380, 19);
    bar.setPanels({50, 90, 65, 42, 50}, {"a", "b", "c", "d", ""}, {"P0", "P1", "P2", "P3", "P4"}, {});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QList<std::tuple<Qt::MouseButton, Qt::KeyboardModifiers, bool, int, int>> presses;
    connect(&bar, &PanelStatusBar::mouseDown, &bar, [&](Qt::MouseButton b, Qt::KeyboardModifiers k, bool d, int px, int py) {
        presses.append({b, k, d, px, py});
    });

    // A realistic double click through the window: press, release, double click, release.
    QTest::mouseDClick(window.windowHandle(), button, keys, QPoint(x, 41 + 5));
    QCOMPARE(presses.size(), 2);
    const auto [firstButton, firstKeys, firstDouble, firstX, firstY] = presses.at(0);
    QCOMPARE(firstButton, button);
    QCOMPARE(firstKeys, keys);
    QVERIFY(!firstDouble);
    const auto [secondButton, secondKeys, secondDouble, secondX, secondY] = presses.at(1);
    QCOMPARE(secondButton, button);
    QCOMPARE(secondKeys, keys);
    QVERIFY(secondDouble);
    QCOMPARE(secondX, x);
    QCOMPARE(secondY, 5);
}


void ToolkitTest::openBoxesGoWhenDismissed_data()
{
    QTest::addColumn<int>("kind");  // 0 message, 1 error, 2 Retry / Cancel
    QTest::newRow("message box") << 0;
    QTest::newRow("error box") << 1;
    QTest::newRow("Retry / Cancel: Cancel") << 2;
}

// A termination signal must not wait for a click: the real desktop boxes close when
// dismissed (the Retry box answering Cancel), one inside the other too.
void ToolkitTest::openBoxesGoWhenDismissed()
{
    QFETCH(int, kind);
    DesktopPrompter prompter;
    bool innerShown = false;
    bool innerReturned = false;
    // Inside the box's own loop: a second box, then the dismissal while both are open.
    QTimer::singleShot(50, [&] {
        QVERIFY(QApplication::activeModalWidget());
        innerShown = true;
        QTimer::singleShot(50, [&] {
            auto* inner = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(inner && inner->text() == QStringLiteral("inner"));
            prompter.dismissOpenBoxes();
        });
        prompter.messageBox("Tarvo_K7_Power", "inner");
        innerReturned = true;
    });
    QTimer watchdog;  // a box that stays would hang the test: fail it instead
    int boxesLeftOpen = 0;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            ++boxesLeftOpen;
            box->close();
        }
    });
    watchdog.start(3000);

    bool retried = true;
    switch (kind) {
    case 0: prompter.messageBox("Tarvo_K7_Power", "outer"); break;
    case 1: prompter.errorBox("Tarvo_K7_Power", "outer"); break;
    default: retried = prompter.retryBox("Tarvo_K7_Power", "outer"); break;
    }
    QCOMPARE(boxesLeftOpen, 0);  // none waited until the watchdog closed it
    QVERIFY(innerShown && innerReturned);
    if (kind == 2)
        QVERIFY(!retried);
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(ToolkitTest)
#include "tst_toolkit.moc"
